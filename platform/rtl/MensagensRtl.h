// Every message of the run-time layer that can reach a user, in one table, so
// that their wording is read and reviewed in one place. Placeholders are
// QString::arg's ("%1", "%2", ...).
#pragma once

#include <QFileDevice>
#include <QString>

namespace rtl::mensagens {

inline constexpr const char* kInteiroInvalido = "'%1' não é um valor inteiro válido";
inline constexpr const char* kNumeroInvalido = "'%1' não é um valor numérico válido";
inline constexpr const char* kVarianteNaoConverte = "Não foi possível converter uma variante do tipo (%1) para o tipo (%2)";
inline constexpr const char* kDataInvalida = "'%1' não é uma data válida";
inline constexpr const char* kNaoCriaArquivo = "Não foi possível criar o arquivo \"%1\". %2";
inline constexpr const char* kNaoAbreArquivo = "Não foi possível abrir o arquivo \"%1\". %2";
inline constexpr const char* kNaoGravaArquivo = "Não foi possível gravar o arquivo \"%1\". %2";
inline constexpr const char* kErroLeituraFluxo = "Erro de leitura do fluxo";
inline constexpr const char* kErroGravacaoFluxo = "Erro de gravação do fluxo";
inline constexpr const char* kIndiceLista = "Índice da lista fora dos limites (%1)";
inline constexpr const char* kListaOrdenada = "Operação não permitida em uma lista ordenada";
inline constexpr const char* kListaSemDuplicados = "A lista de textos não aceita duplicados";
inline constexpr const char* kArgumentoData = "Argumento inválido para montar uma data";
inline constexpr const char* kArgumentoHora = "Argumento inválido para montar uma hora";
inline constexpr const char* kValorDataInvalido = "Valor de data inválido: %1";
inline constexpr const char* kConversaoVariante = "Conversão de tipo de variante inválida";
inline constexpr const char* kIndiceVariante = "Índice de variante ou de matriz fora dos limites";
inline constexpr const char* kVarianteNaoMatriz = "A variante não é uma matriz";

// The system's reasons for a failed file operation, by the C library's
// English text, which Qt hands over as it is when no translation of its own
// is installed (the programs install Qt's Brazilian one, whose words these are).
inline constexpr struct {
    const char* sistema;
    const char* texto;
} kMotivosArquivo[] = {
    {"No such file or directory", "Não existe o arquivo ou pasta."},
    {"Permission denied", "Permissão negada."},
    {"Is a directory", "O nome é de uma pasta."},
    {"Not a directory", "Parte do caminho não é uma pasta."},
    {"No space left on device", "Não há espaço no dispositivo."},
    {"Read-only file system", "Sistema de arquivos somente para leitura."},
    {"File exists", "O arquivo já existe."},
    {"File name too long", "Nome de arquivo longo demais."},
    {"Too many open files", "Arquivos abertos demais."},
    {"Disk quota exceeded", "Cota de disco excedida."},
};

// A text of these tables as Qt keeps it; the other layers' tables use it too.
inline QString Texto(const char* t) { return QString::fromUtf8(t); }

// The reason of the file's last failure, in the users' language.
inline QString MotivoArquivo(const QFileDevice& f) {
    const QString s = f.errorString();
    for (const auto& m : kMotivosArquivo)
        if (s.contains(QLatin1String(m.sistema), Qt::CaseInsensitive)) return Texto(m.texto);
    return s.endsWith(QLatin1Char('.')) ? s : s + QLatin1Char('.');
}

}  // namespace rtl::mensagens
