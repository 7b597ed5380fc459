// Writes the interface description from the interface table: the IDL that
// widl turns into the type library, and the C++ declaration of the dual
// interface that the Windows server implements.
#pragma once

#include <string>
#include <string_view>

#include "audioinfo/guids.h"

namespace audioinfo::server {

// "ABC45B6D-F142-4B9A-A3A1-FD64A48F6099".
std::string GuidText(const Guid& guid);

// The type library's IDL. baseImport names the IDL file that declares
// IUnknown, IDispatch, BSTR, VARIANT_BOOL and HRESULT.
std::string GenerateIdl(std::string_view baseImport);

// The C++ declarations of IAudioInformation2 (after IDispatch's seven slots)
// and IAudioInformation3 (after IAudioInformation2's),
// for a compiler with the Windows headers.
std::string GenerateComHeader();

}  // namespace audioinfo::server
