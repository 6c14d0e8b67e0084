// The RTF reader alone under fuzzing: what it reads must be what the writer
// writes back (FuzzRtf.h). Its findings are inputs the program still loads
// as a save keeps them (fuzz_rtf), but that the reader or writer should give
// back as read.
// Built as a libFuzzer target with clang; a test replays the corpus.
#include "FuzzRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    return teste::ConfereIdaEVolta("fuzz_rtf_estrito", richtext::RtfParaDocumento, dados, tamanho);
}
