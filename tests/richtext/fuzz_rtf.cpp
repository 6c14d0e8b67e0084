// The program's loading of rich text under fuzzing (FuzzRtf.h): a memo or
// file loaded as the program loads it shows what a save writes and a second
// save writes the same. The reader alone is fuzz_rtf_estrito's.
// Built as a libFuzzer target with clang; a test replays the corpus.
#include "FuzzRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    return teste::ConfereIdaEVolta("fuzz_rtf", richtext::CarregaRtf, dados, tamanho);
}
