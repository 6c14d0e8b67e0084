/*
 * Writes a zip archive through minizip. The constructor creates the archive. Each AdicionaArquivo
 * reads one whole file into memory and stores it deflated as one entry, stamped with the file's
 * modification time. Fecha then writes the directory. zip_ is null once the archive is closed, and
 * both AdicionaArquivo and Fecha check it. Every failure becomes an EInOutError through Falha.
 */
#include "ArquivoZip.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <minizip/zip.h>

using rtl::String;

namespace {

[[noreturn]] void Falha(const String& texto) { throw rtl::EInOutError(texto); }

}  // namespace

TArquivoZip::TArquivoZip(const String& Caminho) : caminho_(Caminho) {
    // APPEND_STATUS_CREATE starts a new archive, replacing any file already at the path;
    // QFile::encodeName gives the path in the file system's encoding.
    zip_ = zipOpen64(QFile::encodeName(Caminho).constData(), APPEND_STATUS_CREATE);
    if (!zip_) Falha(QStringLiteral("Não foi possível criar o arquivo ") + Caminho);
}

TArquivoZip::~TArquivoZip() {
    if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
}

void TArquivoZip::AdicionaArquivo(const String& Arquivo, const String& Nome) {
    if (!zip_) Falha(QStringLiteral("O arquivo ") + caminho_ + QStringLiteral(" já foi fechado"));
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly)) Falha(QStringLiteral("Não foi possível ler ") + Arquivo);
    const QByteArray dados = f.readAll();
    zip_fileinfo info{};
    const QDateTime quando = QFileInfo(Arquivo).lastModified();
    info.tmz_date.tm_year = static_cast<uInt>(quando.date().year());
    // minizip counts months from 0 while QDate gives 1..12, so March (3) is stored as 2; the year
    // goes in whole.
    info.tmz_date.tm_mon = static_cast<uInt>(quando.date().month() - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(quando.date().day());
    info.tmz_date.tm_hour = static_cast<uInt>(quando.time().hour());
    info.tmz_date.tm_min = static_cast<uInt>(quando.time().minute());
    info.tmz_date.tm_sec = static_cast<uInt>(quando.time().second());
    auto* z = static_cast<zipFile>(zip_);
    const QByteArray nome = Nome.toUtf8();
    // Bit 11: the name is UTF-8.
    if (zipOpenNewFileInZip4_64(z, nome.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, 1 << 11, 0) != ZIP_OK)
        Falha(QStringLiteral("Não foi possível gravar em ") + caminho_);
    // The entry is closed even when the write failed, and only then are both results checked, so a
    // failed entry is not left open.
    const int escrito = zipWriteInFileInZip(z, dados.constData(), static_cast<unsigned>(dados.size()));
    const int fechado = zipCloseFileInZip(z);
    if (escrito != ZIP_OK || fechado != ZIP_OK) Falha(QStringLiteral("Não foi possível gravar em ") + caminho_);
}

void TArquivoZip::Fecha() {
    if (!zip_) return;
    const int r = zipClose(static_cast<zipFile>(zip_), nullptr);
    // zip_ is cleared before raising, so neither a later Fecha nor the destructor closes the
    // handle a second time.
    zip_ = nullptr;
    if (r != ZIP_OK) Falha(QStringLiteral("Não foi possível fechar ") + caminho_);
}
