// A zip archive written with minizip: created (replacing a file of the same
// name), files added under the names given, then closed.
#pragma once

#include "rtl/SysUtils.h"

class TArquivoZip {
public:
    // Raises EInOutError when the archive cannot be created.
    explicit TArquivoZip(const rtl::String& Caminho);
    // Closes the archive when still open; a failure there is not reported.
    ~TArquivoZip();
    TArquivoZip(const TArquivoZip&) = delete;
    TArquivoZip& operator=(const TArquivoZip&) = delete;

    // Stores the file's bytes, deflated, under Nome. Raises EInOutError.
    void AdicionaArquivo(const rtl::String& Arquivo, const rtl::String& Nome);
    // Writes the central directory; raises EInOutError. Later calls do nothing.
    void Fecha();
    const rtl::String& Caminho() const { return caminho_; }

private:
    rtl::String caminho_;
    void* zip_ = nullptr;
};
