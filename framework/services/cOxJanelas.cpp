/*
 * Holds the process-wide windows implementation. Until InicializaJanelas-style start-up calls
 * InstalaJanelas, the plain one answers: it shows text on stderr and returns false, nullptr or
 * zero to everything else.
 */
#include "cOxJanelas.h"

#include <cstdio>

namespace {

class SemJanelas : public IOxJanelas {
public:
    classes::TComponent* Aplicacao() override { return nullptr; }
    void MostraExcecao(const rtl::Exception& E) override { MostraMensagem(E.Message); }
    void MostraMensagem(const rtl::String& Texto) override {
        std::fprintf(stderr, "%s\n", Texto.toLocal8Bit().constData());
    }
    bool PostaJanelaPrincipal(unsigned, intptr_t, intptr_t) override { return false; }
    bool AvisaJanelaAtiva(unsigned, bool) override { return false; }
    void ProcessaMensagens() override {}
    void Termina() override {}
    int MostraEsperaSQL() override { return 0; }
    void RestauraCursor(int) override {}
    void ReaplicaProtecao() override {}
};

SemJanelas semJanelas;
IOxJanelas* instaladas = &semJanelas;

}  // namespace

IOxJanelas& Janelas() { return *instaladas; }
// Installing nullptr puts the plain one back, so Janelas() always has an object to return.
void InstalaJanelas(IOxJanelas* J) { instaladas = J ? J : &semJanelas; }
