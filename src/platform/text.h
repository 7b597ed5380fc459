// The text toolkit: UTF-8 and UTF-16, the 8-bit code pages, file names and
// numbers in text. Each part has its own header under platform/text/.
#pragma once

#include "platform/text/code_pages.h"
#include "platform/text/file_names.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
