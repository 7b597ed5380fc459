// The 8-bit text rule in both directions: Windows-1252 (the default, converted
// by the component's own table) and Latin-1 and Windows-1251 (converted by the
// system's iconv). The texts are the size of a tag field and of a long comment.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace {

// ASCII with some accented letters and punctuation from the 0x80..0xFF range.
std::string EightBitText(std::size_t size) {
  static const char kPattern[] = "Caf\xE9 \x93Ol\xE9\x94 \x96 na\xEFve Stra\xDF" "e ";
  std::string text;
  while (text.size() < size) text += kPattern;
  text.resize(size);
  return text;
}

void SelectCodePage(benchmark::State& state, std::uint32_t codePage) {
  if (!audioinfo::SetThreadAnsiCodePage(codePage)) state.SkipWithError("code page not supported");
}

void BM_FromAnsi(benchmark::State& state, std::uint32_t codePage) {
  SelectCodePage(state, codePage);
  std::string bytes = EightBitText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(audioinfo::FromAnsi(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  audioinfo::SetThreadAnsiCodePage(audioinfo::kCodePageWindows1252);
}

void BM_ToAnsi(benchmark::State& state, std::uint32_t codePage) {
  SelectCodePage(state, codePage);
  std::u16string text = audioinfo::FromAnsi(EightBitText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(audioinfo::ToAnsi(std::u16string_view(text)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  audioinfo::SetThreadAnsiCodePage(audioinfo::kCodePageWindows1252);
}

BENCHMARK_CAPTURE(BM_FromAnsi, windows1252, audioinfo::kCodePageWindows1252)->Arg(30)->Arg(4096);
BENCHMARK_CAPTURE(BM_ToAnsi, windows1252, audioinfo::kCodePageWindows1252)->Arg(30)->Arg(4096);
BENCHMARK_CAPTURE(BM_FromAnsi, latin1, audioinfo::kCodePageLatin1)->Arg(30)->Arg(4096);
BENCHMARK_CAPTURE(BM_ToAnsi, latin1, audioinfo::kCodePageLatin1)->Arg(30)->Arg(4096);
BENCHMARK_CAPTURE(BM_FromAnsi, windows1251, 1251)->Arg(30)->Arg(4096);
BENCHMARK_CAPTURE(BM_ToAnsi, windows1251, 1251)->Arg(30)->Arg(4096);

}  // namespace
