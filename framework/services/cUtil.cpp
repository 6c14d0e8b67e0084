/*
 * Holds process-wide settings and a set of text, number, stream and path helpers that share no
 * state beyond these globals. InicializaCUtil must run at start-up: it sets the date format, "."
 * as the thousand separator, "," as the decimal separator, and NomeAplicacao.
 * GetNomeComputadorAplicacao appends NomeAplicacao to the host name, and ExpandeExpoente and
 * ArredondaValor read the decimal separator from FormatSettings. Case-insensitive searches compare
 * copies upper-cased character by character, so a position found in the copy indexes the original.
 * Numbers are rounded or truncated on their printed decimal text rather than in binary.
 */
#include "cUtil.h"
#include "rtl/MensagensRtl.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <sys/statfs.h>
#include <unistd.h>

using namespace rtl;

// Set once by InicializaCUtil through NomeAplicacaoDe; empty for the executables that function
// excludes.
String NomeAplicacao;
void* HandleUxTheme = nullptr;
std::recursive_mutex SecaoCriticaCampos;
int UltimoErro = 0;
Variant UltimoErroParametros;
String ModuloChamador;
int SistemaChamador = 0;
int FormIDChamador = 0;
uint16_t AnoPeriodo = 0;
uint16_t MesPeriodo = 0;
int LinhaSistema = 0;
String ComponentesAdicionais;
uint16_t FormIDListagem = 1111;
TParamGerador ParamGerador;
bool ModoDesenvolvimento = false;
String NomeProjetoRelatorioErro;
String PastaRelatorioErro;

// ------------------------------------------------------------------ start-up

String NomeAplicacaoDe(const String& arquivoExecutavel) {
    // Drops folder and extension and upper-cases, e.g. "/opt/bin/Vendas.exe" gives "VENDAS", while
    // "/opt/srvFiscal.bin" gives "SRVFISCAL", which starts with SRV and is dropped.
    const String nome = UpperCase(ChangeFileExt(ExtractFileName(arquivoExecutavel), String()));
    // Listed names yield an empty application name, so GetNomeComputadorAplicacao then returns the
    // bare host name.
    if (nome == QLatin1String("ORVEXERP") || nome.startsWith(QLatin1String("SRV")) ||
        nome.startsWith(QLatin1String("PROJ")) || nome == QLatin1String("ORVEXCONNECTIONMANAGER"))
        return String();
    return nome;
}

void InicializaCUtil() {
    // std::call_once makes repeated or concurrent calls apply the settings only once; calling
    // again does not undo later changes to FormatSettings.
    static std::once_flag once;
    std::call_once(once, [] {
        TFormatSettings& fs = FormatSettings();
        // The "/" of the format prints the system's date separator, which stays as it is.
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        NomeAplicacao = NomeAplicacaoDe(ApplicationExeName());
        fs.ThousandSeparator = QLatin1Char('.');
        fs.DecimalSeparator = QLatin1Char(',');
        HandleUxTheme = nullptr;  // no theme library to load on Linux
    });
}

String GetNomeComputador() {
    // The buffer is zeroed and gethostname gets one byte less than its size, so the text stays
    // NUL-terminated even if the name is cut; a failing call yields an empty string.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return String();
    return QString::fromLocal8Bit(buf);
}

// No separator is inserted: host "pc01" and application "VENDAS" give "pc01VENDAS".
String GetNomeComputadorAplicacao() { return GetNomeComputador() + NomeAplicacao; }

// ---------------------------------------------------------------------- text

Variant IIf(bool Condicao, const Variant& ValorVerdadeiro, const Variant& ValorFalso) {
    // Both values are evaluated by the caller before the choice is made, as with any function
    // arguments.
    return Condicao ? ValorVerdadeiro : ValorFalso;
}

String IIf(bool Condicao, const String& ValorVerdadeiro, const String& ValorFalso) {
    return Condicao ? ValorVerdadeiro : ValorFalso;
}

String IIf(bool Condicao, const char* ValorVerdadeiro, const char* ValorFalso) {
    // The chosen C string is decoded as UTF-8.
    return QString::fromUtf8(Condicao ? ValorVerdadeiro : ValorFalso);
}

namespace {

// Every control character, the space and U+00FF count as blank for the trims below.
bool ehBranco(QChar c) { return c.unicode() <= 32 || c.unicode() == 255; }

// Upper-cases character by character, so positions in the copy match the original.
String MaiusculasPorCaractere(const String& s) {
    String r = s;
    for (auto& c : r) c = c.toUpper();
    return r;
}

}  // namespace

String LTrim(const String& Texto) {
    int i = 0;
    while (i < Texto.size() && ehBranco(Texto[i])) ++i;
    return Texto.mid(i);
}

String RTrim(const String& Texto) {
    int n = Texto.size();
    while (n > 0 && ehBranco(Texto[n - 1])) --n;
    return Texto.left(n);
}

// Both ends use the same blank test; an all-blank text becomes empty.
String AllTrim(const String& Texto) { return LTrim(RTrim(Texto)); }

String Upper(const String& Texto) { return UpperCase(Texto); }

// A count of zero or less gives an empty string.
String Replicate(const String& Texto, int Vezes) { return Vezes > 0 ? Texto.repeated(Vezes) : String(); }

String RemoveTexto(const String& Texto, const String& Trecho) {
    String r = Texto;
    // An empty Trecho returns the text unchanged, since an empty string would be found at 0 for
    // ever. E.g. "aabb" less "ab" leaves "ab", which is found again and removed, giving "".
    if (Trecho.isEmpty()) return r;
    // Searching again from the start removes occurrences that a removal forms.
    for (int p = r.indexOf(Trecho); p >= 0; p = r.indexOf(Trecho)) r.remove(p, Trecho.size());
    return r;
}

String InverteTexto(const String& Texto) {
    String r = Texto;
    std::reverse(r.begin(), r.end());
    return r;
}

// Keeps only characters found in Caracteres, in their original order and with repeats: "12.345-6"
// filtered by the digits gives "123456".
String FiltraCaracteres(const String& Texto, const QSet<QChar>& Caracteres) {
    String r;
    for (const QChar c : Texto)
        if (Caracteres.contains(c)) r += c;
    return r;
}

String FiltraCaracteres(const String& Texto, const String& Caracteres) {
    String r;
    for (const QChar c : Texto)
        if (Caracteres.contains(c)) r += c;
    return r;
}

void SeparaTexto(const String& Texto, const String& Separador, TStrings& Lista) {
    // Lista is cleared first, and the whole split is bracketed by BeginUpdate and EndUpdate.
    Lista.BeginUpdate();
    Lista.Clear();
    String resto = Texto;
    // The loop stops when the rest is empty, so a trailing separator adds no empty final item:
    // "a;b;" gives "a","b", while ";a" gives "","a". An empty Separador puts the whole text in one
    // item.
    while (!resto.isEmpty()) {
        const int p = Separador.isEmpty() ? -1 : resto.indexOf(Separador);
        if (p < 0) {
            Lista.Add(resto);
            break;
        }
        // With a multi-character separator its remaining characters lead the next item: "a, b"
        // split on ", " gives "a" and " b".
        Lista.Add(resto.left(p));
        // The rest starts one character after the separator's first character.
        resto = resto.mid(p + 1);
    }
    Lista.EndUpdate();
}

void TextoParaArray(const String& Texto, const String& Separador, Variant& Lista) {
    // An empty text leaves Lista as it was.
    if (Texto.isEmpty()) return;
    TStringList partes;
    SeparaTexto(Texto, Separador, partes);
    Variant arr = Variant::CreateArray(0, partes.Count());
    for (int i = 0; i < partes.Count(); ++i) arr[i] = partes[i];
    Lista = arr;
}

String GetToken(const String& Texto, const String& Separador, int& Posicao) {
    // Posicao is 1-based; a value below 1, including the -1 set here at the end, returns empty
    // without moving.
    if (Posicao < 1) return String();
    if (Posicao > Texto.size()) {
        // Past a trailing separator: the end, or a reader would ask again for ever.
        Posicao = -1;
        return String();
    }
    const String resto = Texto.mid(Posicao - 1);
    int p = -1, tamanho = 0;
    if (Separador.size() == 1) {
        p = resto.indexOf(Separador);
        tamanho = 1;
    } else {
        // A longer separator is a word: it must have a single space on each side and matches in
        // any case. E.g. "a and b" with "AND" from 1 finds " AND " at 1, returns "a" and sets
        // Posicao to 1+1+5 = 7, the "b"; the next call returns "b" and sets -1.
        const String procura = QLatin1Char(' ') + MaiusculasPorCaractere(Separador) + QLatin1Char(' ');
        p = MaiusculasPorCaractere(resto).indexOf(procura);
        tamanho = procura.size();
    }
    // No separator is left, so the rest is the last token and Posicao becomes -1.
    if (p < 0) {
        Posicao = -1;
        return resto;
    }
    Posicao += p + tamanho;
    return resto.left(p);
}

namespace {

bool ehDelimitadorPalavra(QChar c) {
    // Control characters, the space and the listed punctuation end a word.
    return c.unicode() <= 32 || QStringLiteral("()+,-./:;<=>?").contains(c);
}

}  // namespace

String StringReplaceEx(const String& Texto, const String& Antigo, const String& Novo, TReplaceFlags Flags,
                       bool PalavraInteira) {
    const bool ignoraCaixa = (Flags & rfIgnoreCase) != 0;
    // Text is copied from resto while the search runs on busca, an upper-cased copy when case is
    // ignored; both are cut by the same amounts, so they stay aligned.
    String resto = Texto;
    String busca = ignoraCaixa ? MaiusculasPorCaractere(Texto) : Texto;
    const String antigo = ignoraCaixa ? MaiusculasPorCaractere(Antigo) : Antigo;
    String r;
    while (!busca.isEmpty()) {
        // An empty Antigo finds nothing, so the text comes back unchanged.
        const int p = antigo.isEmpty() ? -1 : busca.indexOf(antigo);
        if (p < 0) {
            r += resto;
            break;
        }
        bool trocou = false;
        if (!PalavraInteira) {
            r += resto.left(p) + Novo;
            resto = resto.mid(p + antigo.size());
            busca = busca.mid(p + antigo.size());
            trocou = true;
        } else {
            // Whole-word mode uses p only to know that a match remains: each pass takes one token
            // from the front, a single delimiter or a run up to the next one, and replaces it only
            // if it equals Antigo. E.g. "a+ab" with "a" to "X": the tokens "a", "+" and "ab" give
            // "X+ab".
            int n = 1;
            if (!ehDelimitadorPalavra(busca[0]))
                while (n < busca.size() && !ehDelimitadorPalavra(busca[n])) ++n;
            if (busca.left(n) == antigo) {
                r += Novo;
                trocou = true;
            } else {
                r += resto.left(n);
            }
            resto = resto.mid(n);
            busca = busca.mid(n);
        }
        // Without rfReplaceAll the first replacement ends the work and the rest is copied as is;
        // whole-word tokens that did not match do not count.
        if (trocou && (Flags & rfReplaceAll) == 0) {
            r += resto;
            break;
        }
    }
    return r;
}

int PosPalavrasSQL(const String& SQL, const QStringList& Palavras, bool AposFim) {
    const int n = Palavras.size();
    // An empty word list returns 0, the same value as no match.
    if (n == 0) return 0;
    const String sql = MaiusculasPorCaractere(SQL);
    QStringList palavras;
    for (const auto& p : Palavras) palavras << MaiusculasPorCaractere(p);

    // Window of the most recent top-level words, oldest first, each with the
    // 1-based position of its last character.
    std::vector<String> janela(static_cast<size_t>(n));
    std::vector<int> fim(static_cast<size_t>(n), 0);
    int profundidade = 0;
    bool comentarioLinha = false, comentarioBloco = false;
    QChar anterior;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Only tabs, line breaks, spaces and parentheses end a word; characters inside parentheses
        // are never collected, so words in subqueries or argument lists cannot match.
        const bool separador = c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
                               c == QLatin1Char(' ') || c == QLatin1Char('(') || c == QLatin1Char(')');
        const bool abreLinha = anterior == QLatin1Char('-') && c == QLatin1Char('-');
        const bool abreBloco = anterior == QLatin1Char('/') && c == QLatin1Char('*');
        const bool fechaBloco = anterior == QLatin1Char('*') && c == QLatin1Char('/');
        const bool marca = profundidade == 0 && (abreLinha || abreBloco || fechaBloco);
        anterior = c;

        if (!separador && !marca) {
            if (!comentarioLinha && !comentarioBloco && profundidade == 0) {
                janela.back() += c;
                fim.back() = i + 1;
            }
            continue;
        }
        if (comentarioLinha) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) comentarioLinha = false;
            continue;
        }
        if (comentarioBloco) {
            if (fechaBloco) {
                comentarioBloco = false;
                anterior = QChar();  // "*/*" does not open another comment
            }
            continue;
        }
        if (profundidade == 0) {
            if (abreLinha || abreBloco) {
                comentarioLinha = abreLinha;
                comentarioBloco = abreBloco;
                // The first "-" or "/" of the marker was already added to the current word, so it
                // is removed.
                if (!janela.back().isEmpty()) janela.back().chop(1);
                if (abreBloco) anterior = QChar();  // "/*/" does not close it at once
            }
            // Words are compared only when a separator or marker ends one at depth 0. E.g. "select
            // a from t order by x" with ORDER, BY matches at the space after BY: the start is 21 -
            // 5 + 1 = 17, the 1-based position of ORDER, and AposFim gives 25, the position right
            // after BY.
            bool iguais = true;
            for (int k = 0; k < n && iguais; ++k) iguais = janela[static_cast<size_t>(k)] == palavras[k];
            if (iguais) {
                if (AposFim) return i + 1;
                return fim.front() - janela.front().size() + 1;
            }
            // The window shifts only when a word was collected, so runs of separators push no
            // words out.
            if (!janela.back().isEmpty()) {
                janela.erase(janela.begin());
                fim.erase(fim.begin());
                janela.emplace_back();
                fim.push_back(0);
            }
        }
        // Depth changes after the check, so a word just before "(" is still compared at depth 0.
        if (c == QLatin1Char('(')) ++profundidade;
        else if (c == QLatin1Char(')')) --profundidade;
    }
    return 0;
}

// --------------------------------------------------------- numbers and dates

bool EhInteiro(const String& Texto, int& Valor) {
    int v = 0;
    const bool ok = TryStrToInt(Texto, v);
    // Valor is 0 whenever the text is not an integer.
    Valor = ok ? v : 0;
    return ok;
}

int Maior(int A, int B) { return A > B ? A : B; }
int Menor(int A, int B) { return A < B ? A : B; }

String TruncaDecimais(const String& Texto, QChar Separador, int Casas) {
    const int p = Texto.indexOf(Separador);
    if (p < 0) return Texto;
    // Negative Casas count as 0 and keep the separator: "1,239" gives "1," for 0 and "1,23" for 2;
    // text without the separator is returned unchanged.
    return Texto.left(p + 1 + std::max(Casas, 0));
}

String ExpandeExpoente(const String& Texto) {
    const int e = Texto.toLower().indexOf(QLatin1Char('e'));
    if (e < 0) return Texto;
    // The exponent is taken whole; no float needs more than this.
    const int k = StrToInt(Texto.mid(e + 1, 10));
    // Exponents beyond 5000 either way raise EConvertError carrying the text.
    if (k < -5000 || k > 5000) throw EConvertError(rtl::mensagens::Texto(rtl::mensagens::kNumeroInvalido).arg(Texto));
    String mantissa = Texto.left(e);
    String sinal;
    if (mantissa.startsWith(QLatin1Char('-')) || mantissa.startsWith(QLatin1Char('+'))) {
        if (mantissa[0] == QLatin1Char('-')) sinal = QStringLiteral("-");
        mantissa.remove(0, 1);
    }
    // Padding with |k| zeros on the side the point moves to ensures a digit exists at the new
    // place. E.g. "1,5E-3": "0001,5", without the point "00015", point put back at 4-3 = 1, giving
    // "0,0015".
    if (k <= 0) mantissa.prepend(String(-k, QLatin1Char('0')));
    else mantissa.append(String(k, QLatin1Char('0')));
    const QChar sep = FormatSettings().DecimalSeparator;
    int p = mantissa.indexOf(sep);  // 0-based
    if (p >= 0) mantissa.remove(p, 1);
    else p = mantissa.size();
    // For "1,5E+3" the digits "15000" get the point at 1+3, giving "1500,0".
    mantissa.insert(std::min<int>(p + k, mantissa.size()), sep);
    return sinal + mantissa;
}

namespace {

// Rounds a plain decimal text (digits, one separator, optional minus) to the
// given decimals, halves away from zero.
String ArredondaTexto(const String& texto, QChar sep, int casas) {
    String s = texto;
    const bool negativo = s.startsWith(QLatin1Char('-'));
    // The sign is set aside and put back, so "-2,5" rounded to 0 places gives "-3".
    if (negativo) s.remove(0, 1);
    const int p = s.indexOf(sep);
    String inteira = p < 0 ? s : s.left(p);
    String fracao = p < 0 ? String() : s.mid(p + 1);
    if (fracao.size() > casas) {
        // Only the first dropped digit decides: "2,675" to 2 places sees "5", keeps "67" and adds
        // one to "267", giving "2,68".
        const bool sobe = fracao[casas] >= QLatin1Char('5');
        fracao.truncate(casas);
        if (sobe) {
            String digitos = inteira + fracao;
            int i = digitos.size() - 1;
            // The carry runs across integer and fraction digits together; if every digit was 9 a
            // leading 1 is added, so "9,995" becomes "1000", split as "10,00".
            for (; i >= 0; --i) {
                if (digitos[i] == QLatin1Char('9')) {
                    digitos[i] = QLatin1Char('0');
                } else {
                    digitos[i] = QChar(digitos[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0) digitos.prepend(QLatin1Char('1'));
            inteira = digitos.left(digitos.size() - casas);
            fracao = digitos.right(casas);
        }
    }
    // A missing integer part, as in ",5", is written as "0"; a fraction shorter than casas is not
    // padded.
    if (inteira.isEmpty()) inteira = QStringLiteral("0");
    return (negativo ? QStringLiteral("-") : String()) + inteira + (fracao.isEmpty() ? String() : sep + fracao);
}

}  // namespace

double ArredondaValor(const Variant& Valor, int Casas, bool Arredonda) {
    // Empty or null values count as 0; Casas is clamped to 0..18.
    const double v = Valor.IsEmptyOrNull() ? 0.0 : Valor.AsDouble();
    const QChar sep = FormatSettings().DecimalSeparator;
    const int casas = std::clamp(Casas, 0, 18);
    // Both ways work on the value as it prints (15 significant digits), so
    // 2.675 rounds to 2.68 and truncates to 2.67 despite its binary form.
    const String texto = ExpandeExpoente(FloatToStr(v));
    if (Arredonda) return StrToFloat(ArredondaTexto(texto, sep, casas));
    return StrToFloat(TruncaDecimais(texto, sep, casas));
}

// Equal when both print alike, so 0.1+0.2 and 0.3 compare equal.
bool FloatIgual(double A, double B) { return FloatToStr(A) == FloatToStr(B); }

bool AnoBissexto(uint16_t Ano) { return IsLeapYear(Ano); }

uint16_t DiasNoMes(uint16_t Ano, uint16_t Mes) {
    static const uint16_t dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Months outside 1..12 give 0; February gains a day in leap years.
    if (Mes < 1 || Mes > 12) return 0;
    return static_cast<uint16_t>(dias[Mes - 1] + (Mes == 2 && AnoBissexto(Ano) ? 1 : 0));
}

// --------------------------------------------------------- streams and paths

String LeShortString(TStream& Stream) {
    // At or past the end an empty string comes back without reading; otherwise a length byte
    // (0..255) is followed by that many Latin-1 bytes.
    if (Stream.Position() >= Stream.Size()) return String();
    unsigned char tamanho = 0;
    Stream.ReadBuffer(&tamanho, 1);
    QByteArray bytes(tamanho, Qt::Uninitialized);
    Stream.ReadBuffer(bytes.data(), tamanho);
    return String::fromLatin1(bytes);
}

void GravaShortString(TStream& Stream, const String& Texto) {
    // One byte per character (Latin-1); characters outside it are written as "?".
    const QByteArray bytes = Texto.left(255).toLatin1();
    const unsigned char tamanho = static_cast<unsigned char>(bytes.size());
    Stream.WriteBuffer(&tamanho, 1);
    Stream.WriteBuffer(bytes.constData(), bytes.size());
}

namespace {

// Linux has no drive types. A folder counts as remote when it lies on a
// network file system; a missing folder stands for "no root directory" and a
// folder whose file system cannot be read for "unknown".
bool PastaLocal(const String& pasta) {
    const QFileInfo info(pasta);
    // Anything that is not an existing folder counts as not local.
    if (!info.isDir()) return false;
    struct statfs st {};
    // A folder whose file system cannot be read also counts as not local.
    if (statfs(QFile::encodeName(pasta).constData(), &st) != 0) return false;
    const auto tipo = static_cast<unsigned long>(st.f_type);
    constexpr unsigned long NFS = 0x6969, SMB = 0x517B, CIFS = 0xFF534D42, SMB2 = 0xFE534D42, FUSE = 0x65735546;
    if (tipo == NFS || tipo == SMB || tipo == CIFS || tipo == SMB2) return false;
    if (tipo != FUSE) return true;
    // FUSE mounts are remote only for sshfs: find the folder's mount point.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    // If the mount table cannot be read, the FUSE folder is treated as local.
    if (!mounts.open(QIODevice::ReadOnly)) return true;
    // Both paths end in "/", so /mnt/a does not claim /mnt/ab; the longest matching mount point
    // wins, and a later one of equal length replaces the earlier.
    const String caminho = IncludeTrailingPathDelimiter(info.canonicalFilePath());
    String melhorPonto, melhorTipo;
    for (const QByteArray& linha : mounts.readAll().split('\n')) {
        const QList<QByteArray> campos = linha.split(' ');
        if (campos.size() < 3) continue;
        // The mount table writes a space in a path as "\040".
        String ponto = QString::fromLocal8Bit(campos[1]).replace(QLatin1String("\\040"), QLatin1String(" "));
        if (caminho.startsWith(IncludeTrailingPathDelimiter(ponto)) && ponto.size() >= melhorPonto.size()) {
            melhorPonto = ponto;
            melhorTipo = QString::fromLatin1(campos[2]);
        }
    }
    // Only a mount type starting with fuse.sshfs is remote; when no mount matched, the type is
    // empty and the folder counts as local.
    return !melhorTipo.startsWith(QLatin1String("fuse.sshfs"));
}

String PastaTemporaria() {
    // TMPDIR is tried before TMP; trailing slashes are dropped but a lone "/" is kept, and unset
    // or empty variables fall through to /tmp.
    for (const char* var : {"TMPDIR", "TMP"}) {
        String v = qEnvironmentVariable(var);
        while (v.size() > 1 && v.endsWith(QLatin1Char('/'))) v.chop(1);
        if (!v.isEmpty()) return v;
    }
    return QStringLiteral("/tmp");
}

}  // namespace

void RedirecionaArquivoTemp(const String& Arquivo, String& Anterior, String& Destino) {
    Destino = Arquivo;
    Anterior = String();
    const String pasta = ExtractFilePath(Arquivo);
    // A name without a folder, or in a local folder, stays where it is and Anterior stays empty.
    if (pasta.isEmpty() || PastaLocal(pasta)) return;
    const String temp = PastaTemporaria();
    // A temporary folder of "/" would give a double slash. E.g. "/mnt/rede/rel.pdf" on NFS with no
    // TMPDIR or TMP gives Destino "/tmp/rel.pdf", and Anterior the original path.
    Destino = (temp == QLatin1String("/") ? String() : temp) + QLatin1Char('/') + ExtractFileName(Arquivo);
    Anterior = Arquivo;
}

void ListaCaminhos(const String& Caminho, TStringList& Lista) {
    // Lista is cleared before the check, so it is also empty when the exception is raised.
    Lista.Clear();
    if (Caminho.isEmpty() || !DirectoryExists(Caminho))
        throw EOxError(QStringLiteral("Path inválido (") + Caminho + QLatin1Char(')'));
    String pasta = IncludeTrailingPathDelimiter(Caminho);
    // Each pass adds the folder with its trailing slash, then cuts back to the parent:
    // "/home/u/docs" gives "/home/u/docs/", "/home/u/", "/home/", "/". A relative path stops at
    // its first part, so "a/b" gives "a/b/" and "a/".
    while (true) {
        Lista.Add(pasta);
        if (pasta == QLatin1String("/")) break;
        const int p = pasta.left(pasta.size() - 1).lastIndexOf(QLatin1Char('/'));
        if (p < 0) break;
        pasta = pasta.left(p + 1);
    }
}
