#include "Rtf.h"

#include "rtl/SysUtils.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QPen>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace richtext {

namespace {

// Where the reader leaves what the writer must give back.
constexpr int kBruto = QTextFormat::UserProperty + 1;     // char: a group kept as read
constexpr int kCampo = QTextFormat::UserProperty + 2;     // char: the field instruction group of a result
constexpr int kLinhas = QTextFormat::UserProperty + 3;    // table: each row's definition as read
constexpr int kLs = QTextFormat::UserProperty + 4;        // list: its \ls number
constexpr int kAntesTabela = QTextFormat::UserProperty + 5;  // block: the empty one Qt keeps before a first table
constexpr int kFi = QTextFormat::UserProperty + 6;  // list item: its first-line indent as read, in twips
constexpr int kSublinhado = QTextFormat::UserProperty + 7;  // char: the underline word Qt has no style for
constexpr int kFundo = QTextFormat::UserProperty + 8;       // char: 'c' when the background came as \chcbpat
constexpr int kSombra = QTextFormat::UserProperty + 9;      // char: \shad
constexpr int kOculto = QTextFormat::UserProperty + 10;     // char: the hidden text this object stands for
constexpr int kVazioOculto = QTextFormat::UserProperty + 40;  // char: an empty paragraph's or cell's, read hidden
constexpr int kPalavraVertical = QTextFormat::UserProperty + 41;  // char: the \up or \dn that raised or lowered it
constexpr int kRiscoDuplo = QTextFormat::UserProperty + 42;  // char: the strikeout came as \striked1
// char: a space read apart from the text around it (\u32, or after "{\* "): readers
// take two spaces of one run for other characters, and two apart for spaces
constexpr int kEspacoApartado = QTextFormat::UserProperty + 43;
constexpr int kFimBloco = QTextFormat::UserProperty + 11;   // block: the break words that ended it, as read
constexpr int kParagrafoBruto = QTextFormat::UserProperty + 12;  // block: tab stops, borders, keep words as read
constexpr int kCaractereBruto = QTextFormat::UserProperty + 13;  // char: script, language and style words as read
constexpr int kCorAutomatica = QTextFormat::UserProperty + 14;  // char: \\cf0 said so
constexpr int kDitos = QTextFormat::UserProperty + 16;  // block: which defaults it said (kDito*)
constexpr int kDitoLi = 1, kDitoRi = 2, kDitoFi = 4, kDitoAlinhamento = 8;
constexpr int kNumeroFonte = QTextFormat::UserProperty + 18;  // char: its \\f number as read
constexpr int kColunasDasLinhas = QTextFormat::UserProperty + 19;  // table: per row, the column of each defined cell
constexpr int kBordas = QTextFormat::UserProperty + 20;  // table: its column boundaries as read, twips
constexpr int kPn = QTextFormat::UserProperty + 21;  // list: the old numbering group (\pn) it was read from
constexpr int kSemTamanho = QTextFormat::UserProperty + 22;  // char: read with no \fs
constexpr int kCaractereDoVazio = QTextFormat::UserProperty + 23;  // block, while read: an empty one's characters
constexpr int kSemFonte = QTextFormat::UserProperty + 24;  // char: read with no \f and no \deff: the family shown
constexpr int kNivelLido = QTextFormat::UserProperty + 25;  // list item: an \ilvl past the levels, as read
constexpr int kLiDoNivel = QTextFormat::UserProperty + 26;  // list item: the level's \li it took, saying none
constexpr int kFiDoNivel = QTextFormat::UserProperty + 27;  // list item: the level's \fi it took, saying none
constexpr int kObjetoGuardado = QTextFormat::UserObject + 1;  // invisible, no handler draws it
const char* const kPreambulo = "rtf.preambulo";
const char* const kFontes = "rtf.fontes";      // number -> the font table entry as read
const char* const kNomes = "rtf.nomesFontes";  // number -> family name
const char* const kCores = "rtf.cores";        // the colour table as read (invalid: automatic)
const char* const kListas = "rtf.listas";      // the inside of the list table as read
const char* const kSubstituicoes = "rtf.substituicoes";  // the inside of the list override table
const char* const kSubstituicoesOpcionais = "rtf.substituicoesOpcionais";  // ... which came marked optional (\*)
const char* const kSubstituicoesAntes = "rtf.substituicoesAntes";  // overrides read before the list they name
const char* const kDeff = "rtf.deff";  // only where the document said one
const char* const kPagina = "rtf.ansicpg";  // the code page of the bytes kept as read
const char* const kCabecalho = "rtf.cabecalho";  // the words before the font table (\deflang...)
const char* const kPreambuloFormata = "rtf.preambuloFormata";  // the character format the preamble leaves, where it sets one

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the holes.
constexpr char16_t kCp1252Alto[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QChar DeCp1252(uint8_t b) {
    if (b >= 0x80 && b <= 0x9F) {
        const char16_t c = kCp1252Alto[b - 0x80];
        return c ? QChar(c) : QChar(0xFFFD);
    }
    return QChar(b);
}

// The code page of a font's \fcharset; 0 for the document's own.
int PaginaDoCharset(int charset) {
    switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

QByteArray NomeDaPagina(int cp) {
    switch (cp) {
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 10000: return "macintosh";
    default: return "windows-" + QByteArray::number(cp);
    }
}

// ---------------------------------------------------------------- reading

// The largest font (half points) and picture (pixels) a document may ask for.
constexpr int kMaioresMeiosPontos = 3276;
constexpr double kMaiorFiguraPx = 32767 / 15.0;
// The largest indent, spacing or tab position (22 in, in twips); beyond it
// a layout's fixed-point numbers would overflow.
constexpr int kMaioresTwips = 31680;

// The most character words a run keeps as read, in bytes.
constexpr qsizetype kMaioresPalavrasGuardadas = 400;

int Twips(int p) { return std::clamp(p, -kMaioresTwips, kMaioresTwips); }

struct EstadoCaractere {
    int fonte = -1;        // font table number; -1 = the default font, -2 = one the table lacks (no \deff)
    int meiosPontos = 24;  // \fs, half points
    bool tamanhoDito = false;  // by an \fs since the last \plain
    bool negrito = false, italico = false, riscado = false;
    QByteArray sublinhado;  // the underline word (ul, uld, uldb...); empty: none
    int vertical = 0;      // 1 superscript, 2 subscript
    QByteArray palavraVertical;  // the \up or \dn that raised or lowered it, as read
    bool riscoDuplo = false;     // \striked1
    int cor = 0;           // colour table index; 0 = automatic
    int fundo = 0;         // background colour index; 0 = none
    char palavraFundo = 'h';  // 'h' \highlight, 'c' \chcbpat
    bool oculto = false, maiusculas = false, versaletes = false, contorno = false, sombra = false;
    int espacamento = 0;   // between letters, twips
    bool corAutomatica = false;  // \cf0 said it
    QByteArray bruto;      // the words the editor does not show (\lang, \af, \dbch, \cs...), in order
    bool apartado = false;  // a space read apart (kEspacoApartado)
    bool operator==(const EstadoCaractere&) const = default;
};

enum class Destino { Texto, Ignorar, Fontes, Cores, Listas, Substituicoes, Pict, Guardar, Pn };

struct EstadoGrupo {
    EstadoCaractere car;
    Qt::Alignment alinhamento = Qt::AlignLeft;
    bool naTabela = false;
    int ls = 0, nivel = 0;
    bool lsDito = false;         // the paragraph said \ls
    int nivelLido = 0;           // \ilvl as read; one outside 0..8 is read as the first level
    int li = 0, fi = 0, ri = 0;  // indents, twips
    int sb = 0, sa = 0, sl = 0;  // space before and after, line spacing, twips
    bool slmult = false;         // \sl is a multiple of single spacing (240 = single)
    bool pagebb = false;         // a page break before the paragraph
    int ditos = 0;               // kDito* of what the paragraph said even where it is the default
    bool bordaDoParagrafo = false;  // the border words that follow are the paragraph's
    QByteArray paragrafoBruto;   // tab stops, borders and keep words, as read
    char pnTexto = 0;           // inside \pntxtb ('b') or \pntxta ('a')
    int uc = 1;
    Destino destino = Destino::Texto;
    int profundidadeDestino = 0;  // the depth of the group that chose the destination
    QByteArray campo;             // the field instruction group the text belongs to
    bool espacoAposEstrela = false;  // a "{\* " group in the text
    int idSubstituicao = -1;      // the list an override table's group names; \ls ties to it only inside
    bool falt = false;            // inside a font entry's alternative name ({\*\falt ...})
};

// A paragraph's indents and spacing.
struct Recuos {
    int li = 0, fi = 0, ri = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    int ditos = 0;
    static Recuos De(const EstadoGrupo& g) { return {g.li, g.fi, g.ri, g.sb, g.sa, g.sl, g.slmult, g.ditos}; }
    void Aplica(EstadoGrupo& g) const {
        g.li = li, g.fi = fi, g.ri = ri, g.sb = sb, g.sa = sa, g.sl = sl, g.slmult = slmult, g.ditos = ditos;
    }
};

// One picture group being read.
struct Figura {
    QByteArray tipo;  // "png", "jpeg", "dib", or another blip we cannot show
    QByteArray dados;
    int meioByte = -1;
    int largura = 0, altura = 0, escalaX = 100, escalaY = 100, picw = 0, pich = 0;
};

// A control word's number: an optional minus and digits from `pos`, which
// moves past them. As large a number as digits fit saturates, so that no
// sum or product built from it can overflow an int.
constexpr int kMaiorParametro = 1 << 30;

int LeParametro(const QByteArray& s, qsizetype& pos) {
    const bool negativo = pos < s.size() && s[pos] == '-';
    if (negativo) ++pos;
    qint64 v = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        v = std::min<qint64>(kMaiorParametro, v * 10 + (s[pos] - '0'));
        ++pos;
    }
    return static_cast<int>(negativo ? -v : v);
}

bool EhHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Where the token starting with the backslash at `i` ends, as the reader
// takes it: \'hh takes up to two hex digits (never a brace), a word its
// number and one space, \binN the N bytes after it that the text still has.
qsizetype FimDoControle(const QByteArray& s, qsizetype i) {
    qsizetype j = i + 1;
    if (j >= s.size()) return j;
    if (!std::isalpha(static_cast<unsigned char>(s[j]))) {
        if (s[j++] != '\'') return j;
        for (int k = 0; k < 2 && j < s.size() && EhHex(s[j]); ++k) ++j;
        return j;
    }
    const qsizetype ini = j;
    while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
    const bool bin = j - ini == 3 && s.mid(ini, 3) == "bin";
    int n = 0;
    if (j < s.size() && (s[j] == '-' || std::isdigit(static_cast<unsigned char>(s[j])))) n = LeParametro(s, j);
    if (j < s.size() && s[j] == ' ') ++j;
    if (bin && n > 0) j += std::min<qsizetype>(n, s.size() - j);
    return j;
}

// Calls `chave` with every brace that opens or closes a group, reading
// tokens exactly as the reader does, so that both see the same groups; stops
// when it answers false.
template <class F>
void ParaCadaChave(const QByteArray& s, F chave) {
    for (qsizetype i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\\') {
            i = FimDoControle(s, i);
            continue;
        }
        ++i;
        if ((c == '{' || c == '}') && !chave(c)) return;
    }
}

// Whether the groups of a piece of RTF all close, none before it opens.
bool GruposFechados(const QByteArray& s) {
    int nivel = 0;
    ParaCadaChave(s, [&](char c) { return (nivel += c == '{' ? 1 : -1) >= 0; });
    return nivel == 0;
}

// Appends `parte` to `r` where a group was cut between them: a control
// word that ends `r` would run into the letters or digits that follow
// ("\fnil{...}Arial" is not "\fnilArial"), so a space ends it.
void JuntaSemOGrupo(QByteArray& r, QByteArrayView parte) {
    const auto letra = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto digito = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!parte.isEmpty() && (letra(parte[0]) || digito(parte[0]) || parte[0] == '-')) {
        qsizetype i = r.size();
        while (i > 0 && digito(r[i - 1])) --i;
        if (i < r.size() && i > 0 && r[i - 1] == '-') --i;
        const qsizetype fimLetras = i;
        while (i > 0 && letra(r[i - 1])) --i;
        qsizetype barras = 0;
        while (i - 1 - barras >= 0 && r[i - 1 - barras] == '\\') ++barras;
        if (i < fimLetras && barras % 2 == 1) r += ' ';
    }
    r += parte;
}

// Validates the group structure before anything is built, so that a damaged
// text leaves the document as it was.
void ValidaGrupos(const QByteArray& s) {
    if (!PareceRtf(s)) throw rtl::Exception(QStringLiteral("O conteúdo não é um texto RTF"));
    int nivel = 0;
    bool fechado = false, bom = true;
    ParaCadaChave(s, [&](char c) {
        if (fechado) return bom = false;
        if (c == '{') ++nivel;
        else if (--nivel == 0) fechado = true;
        return bom = nivel >= 0;
    });
    if (!bom || !fechado) throw rtl::Exception(QStringLiteral("Texto RTF com grupos desbalanceados"));
}

// Qt's style for an RTF underline word; SingleUnderline for one it has no
// style for (drawn single, written back as read); -1 for no underline word.
int EstiloDoSublinhado(const QByteArray& w) {
    static const QHash<QByteArray, int> estilos = {
        {"ul", QTextCharFormat::SingleUnderline},      {"uld", QTextCharFormat::DotLine},
        {"uldash", QTextCharFormat::DashUnderline},    {"uldashd", QTextCharFormat::DashDotLine},
        {"uldashdd", QTextCharFormat::DashDotDotLine}, {"ulwave", QTextCharFormat::WaveUnderline},
        {"uldb", QTextCharFormat::SingleUnderline},    {"ulw", QTextCharFormat::SingleUnderline},
        {"ulth", QTextCharFormat::SingleUnderline},    {"ulthd", QTextCharFormat::DotLine},
        {"ulthdash", QTextCharFormat::DashUnderline},  {"ulthdashd", QTextCharFormat::DashDotLine},
        {"ulthdashdd", QTextCharFormat::DashDotDotLine}, {"ulldash", QTextCharFormat::DashUnderline},
        {"ulthldash", QTextCharFormat::DashUnderline}, {"ulhwave", QTextCharFormat::WaveUnderline},
        {"ululdbwave", QTextCharFormat::WaveUnderline}};
    return estilos.value(w, -1);
}

// The RTF word of a Qt underline style the user chose.
QByteArray PalavraDoSublinhado(QTextCharFormat::UnderlineStyle e) {
    switch (e) {
    case QTextCharFormat::DotLine: return "uld";
    case QTextCharFormat::DashUnderline: return "uldash";
    case QTextCharFormat::DashDotLine: return "uldashd";
    case QTextCharFormat::DashDotDotLine: return "uldashdd";
    case QTextCharFormat::WaveUnderline: return "ulwave";
    default: return "ul";
    }
}

// Paragraph words the editor keeps as read: tab stops, keep with next,
// keep together.
// The words of a table row's definition (\trowd up to its last \cellx):
// the row's and its cells' formats, borders and widths.
bool PalavraDaLinha(const QByteArray& w) {
    return w.startsWith("tr") || w.startsWith("cl") || w.startsWith("brdr") || w.startsWith("tbl") ||
           w.startsWith("ts") || w == "brsp" || w == "cellx" || w == "ltrrow" || w == "rtlrow" || w == "irow" ||
           w == "irowband" || w == "lastrow";
}

bool PalavraDeParagrafoSimples(const QByteArray& w) {
    static const QSet<QByteArray> palavras{"keepn", "keep", "tx", "tb", "s", "nowidctlpar", "widctlpar", "hyphpar",
                                           "ltrpar", "rtlpar", "noline", "outlinelevel", "contextualspace",
                                           "aspalpha", "aspnum", "faauto", "adjustright", "sbauto", "saauto",
                                           "cufi", "culi", "curi", "lisa", "lisb", "nosnaplinegrid"};
    return palavras.contains(w) || w.startsWith("tq") || (w.startsWith("tl") && w.size() <= 6);
}

// A paragraph word the editor shows.
bool PalavraDeParagrafo(const QByteArray& w) {
    static const QSet<QByteArray> palavras{"ql", "qr", "qc", "qj", "ls", "ilvl", "li", "lin", "fi", "ri",
                                           "rin", "sb", "sa", "sl", "slmult", "pagebb"};
    return palavras.contains(w);
}

// Character words the editor does not show but a word processor reads: the
// fonts, sizes and languages of the other scripts, which script the text
// is, character styles and kerning, accents, animation and vertical text.
// Their order matters (\dbch\af7 names the Asian font), so they are kept
// as a sequence.
bool PalavraDeCaractereGuardada(const QByteArray& w) {
    static const QSet<QByteArray> palavras{"rtlch", "ltrch", "hich", "loch", "dbch", "af", "afs", "ab", "ai",
                                           "alang", "lang", "langfe", "langnp", "langfenp", "kerning", "cs",
                                           "noproof", "ulc", "charscalex", "cgrid", "fittext", "accnone", "accdot",
                                           "acccomma", "acccircle", "accunderdot", "animtext", "horzvert"};
    return palavras.contains(w);
}

// A word of the character format, the editor's or kept.
bool PalavraDeCaractere(const QByteArray& w) {
    static const QSet<QByteArray> palavras{"f", "fs", "b", "i", "ul", "ulnone", "v", "caps", "scaps", "outl",
                                           "shad", "expnd", "expndtw", "highlight", "chcbpat", "strike",
                                           "striked", "super", "sub", "nosupersub", "up", "dn", "cf"};
    return palavras.contains(w) || (w.startsWith("ul") && EstiloDoSublinhado(w) >= 0) ||
           PalavraDeCaractereGuardada(w);
}

// A cell of a table row's definition: its right boundary (twips) and
// whether it merges with the cell before it (\clmrg) or above it (\clvmrg).
struct CelulaDefinida {
    int borda = 0;
    bool juntaAEsquerda = false, juntaAcima = false;
};

// The document's own tables and settings, kept with the preamble.
const QSet<QByteArray>& DoPreambulo() {
    static const QSet<QByteArray> palavras{
        "stylesheet", "info", "rsidtbl", "xmlnstbl", "pgdsctbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "filetbl", "revtbl", "mmathPr", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc",
        "generator", "userprops", "docvar", "fchars", "lchars", "pgptbl", "protusertbl", "wgrffmtfilter",
        "listpicture", "template", "title", "subject", "author", "operator", "doccomm", "company", "comment",
        "keywords", "category"};
    return palavras;
}

// The character a control word stands for; none for another word.
QChar CaractereDaPalavra(const QByteArray& w) {
    static const QHash<QByteArray, char16_t> caracteres{
        {"line", QChar::LineSeparator}, {"tab", u'\t'},      {"emdash", 0x2014}, {"endash", 0x2013},
        {"bullet", 0x2022},             {"lquote", 0x2018},   {"rquote", 0x2019}, {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}};
    return QChar(caracteres.value(w, 0));
}

// A word readers know that opens no group of its own.
bool PalavraComum(const QByteArray& w) {
    static const QSet<QByteArray> palavras{"par",  "pard",  "plain", "sect",    "sectd",   "page",    "column",
                                           "cell", "row",   "nestcell", "nestrow", "intbl", "u",     "uc",
                                           "field", "shppict", "fldrslt", "ltrmark", "rtlmark", "zwj", "zwnj"};
    return palavras.contains(w) || PalavraDeCaractere(w) || PalavraDeParagrafo(w) || PalavraDeParagrafoSimples(w) ||
           PalavraDaLinha(w) || !CaractereDaPalavra(w).isNull();
}

// "{\* \pn...}" as "{\*\pn...}": the white space after \* was read as text.
QByteArray SemBrancoAposEstrela(QByteArray grupo) {
    if (!grupo.startsWith("{\\*")) return grupo;
    qsizetype i = 3;
    while (i < grupo.size() && (grupo[i] == ' ' || grupo[i] == '\r' || grupo[i] == '\n')) ++i;
    return grupo.remove(3, i - 3);
}

class LeitorRtf {
public:
    LeitorRtf(const QByteArray& rtf, QTextDocument& doc) : s_(rtf), doc_(doc), cur_(&doc) {}

    void Le() {
        cur_.beginEditBlock();
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            inicioToken_ = pos_;
            if (pilha_.size() == 1 && !conteudo_) fimTopo_ = pos_;
            if (c == '{') {
                secaoAberta_ = false;
                if (pilha_.size() == 1 && inicioPreambulo_ < 0) inicioPreambulo_ = pos_;
                despejaBytes();
                ++pos_;
                pilha_.push_back(g_);
                inicios_.push_back(inicioToken_);
                grupoNovo_ = true;
                estrela_ = brancoAposEstrela_ = false;
                continue;
            }
            if (c == '}') {
                ++pos_;
                despejaBytes();
                if (pilha_.size() == 1) {
                    // The document's last paragraph takes the state in force before its end.
                    termina();
                    break;
                }
                fechaGrupo();
                grupoNovo_ = estrela_ = false;
                continue;
            }
            if (c == '\\') {
                estrela_ = false;
                controle();
                brancoAposEstrela_ = false;
                // After \* the next word still opens the group.
                grupoNovo_ = estrela_;
                continue;
            }
            ++pos_;
            // So it does after white space, as readers take "{\* \listoverridetable";
            // they take a space there for text of the group around.
            if (estrela_ && (c == ' ' || c == '\r' || c == '\n')) {
                // Only where it was seen: other groups are kept with their bytes,
                // and the space would be read again from them on every save.
                if (pos_ > fimBrancosEstrela_) {  // once per run of white space
                    fimBrancosEstrela_ = pos_;
                    while (fimBrancosEstrela_ < s_.size() && (s_[fimBrancosEstrela_] == ' ' || s_[fimBrancosEstrela_] == '\r' ||
                                                              s_[fimBrancosEstrela_] == '\n'))
                        ++fimBrancosEstrela_;
                    // And before a word no reader knows: the group is skipped, kept by no one.
                    qsizetype fimPalavra = fimBrancosEstrela_ + 1;
                    while (fimPalavra < s_.size() && std::isalpha(static_cast<unsigned char>(s_[fimPalavra]))) ++fimPalavra;
                    const QByteArray palavra = fimBrancosEstrela_ < s_.size() && s_[fimBrancosEstrela_] == '\\'
                                                   ? s_.mid(fimBrancosEstrela_ + 1, fimPalavra - fimBrancosEstrela_ - 1)
                                                   : QByteArray();
                    substituicoesAposEstrela_ = palavra == "listoverridetable" || palavra == "pn" ||
                                                (!palavra.isEmpty() && !DestinoConhecido(palavra) && !PalavraComum(palavra));
                    // Before a word they know that opens nothing, a character, text or the
                    // group's end, the \* counts for nothing: the group is an ordinary one.
                    grupoComumAposEstrela_ = !substituicoesAposEstrela_ && !Destinos().contains(palavra);
                }
                brancoAposEstrela_ = true;
                if (c == ' ' && pilha_.last().destino == Destino::Texto) g_.espacoAposEstrela = true;
                if (grupoComumAposEstrela_ && pilha_.last().destino == Destino::Texto) {
                    g_.destino = Destino::Texto;
                    g_.profundidadeDestino = pilha_.last().profundidadeDestino;
                    if (c == ' ') {
                        g_.car.apartado = true;
                        caractere(QChar(' '), false);
                        g_.car.apartado = false;
                    }
                    continue;
                }
                if (c == ' ' && pilha_.last().destino == Destino::Texto && substituicoesAposEstrela_) {
                    g_.destino = Destino::Texto;
                    g_.car.apartado = true;
                    caractere(QChar(' '), false);
                    g_.car.apartado = false;
                    g_.destino = Destino::Ignorar;
                }
                continue;
            }
            grupoNovo_ = estrela_ = false;
            if (c == '\r' || c == '\n') continue;
            if (g_.destino == Destino::Pict) {
                hexFigura(c);
                continue;
            }
            despejaBytes();
            caractere(DeCp1252(static_cast<uint8_t>(c)), false);
        }
        cur_.endEditBlock();
        guardaDocumento();
    }

private:
    void termina() {
        despejaTexto();
        if (tabela_) {
            // The paragraph after a closing table is Qt's, never the document's.
            // One a break closed is closed: what was said after it is no one's.
            if (!celulaFechada_ && !linhaFechada_ && !blocoPendente_) fechaBloco();
            saiDaTabela();
            return;
        }
        if (!blocoPendente_ && conteudo_) fechaBloco();
    }

    // ---- groups

    void fechaGrupo() {
        const qsizetype inicio = inicios_.takeLast();
        const EstadoGrupo fechando = g_;
        g_ = pilha_.takeLast();
        pular_ = 0;
        // Word processors keep the paragraph's indents and spacing as they
        // stand at such a group: those said after it are the next paragraphs'
        // (an alignment word after it gives them to this one too).
        if (fechando.espacoAposEstrela && g_.destino == Destino::Texto && !recuosFixos_) recuosFixos_ = Recuos::De(g_);
        const bool proprio = fechando.profundidadeDestino == pilha_.size() + 1;
        // The group's bytes, taken only where they are kept (never for every group).
        const auto bruto = [&] { return s_.mid(inicio, pos_ - inicio); };
        if (fechando.destino == Destino::Fontes) {
            terminaNomeFonte();
            if (proprio) cortes_.push_back({inicio, pos_});
            else if (pilha_.size() >= 1 && fonteAtualBruta_ >= 0 && pilha_.size() + 1 == profundidadeEntrada_) {
                // An entry is kept as read only when it names one font, its own.
                if (entradaNomeou_ && !entradaMultipla_) fontesBrutas_[fonteAtualBruta_] = semCortes(inicio, pos_);
                fonteAtualBruta_ = -1;
                entradaNomeou_ = entradaMultipla_ = false;
            }
            return;
        }
        if (!proprio) {
            // An override read before the end of the list it names is read
            // otherwise by word processors (its levels' tab and number
            // characters): kept apart, it is written before the list table.
            if (fechando.destino == Destino::Substituicoes && pilha_.size() == fechando.profundidadeDestino &&
                fechando.idSubstituicao >= 0 && !listas_.contains(fechando.idSubstituicao) &&
                bruto().startsWith("{\\listoverride")) {
                cortes_.push_back({inicio, pos_});
                substituicoesAntes_ += bruto();
            }
            if (fechando.destino == Destino::Listas && lendoTextoNivel_ && pilha_.size() + 1 == profTextoNivel_)
                terminaTextoNivel();
            if (fechando.destino == Destino::Listas && lista_.aberta && pilha_.size() == profListaAberta_) {
                lista_.aberta = false;
                listas_[lista_.id] = lista_;
            }
            return;
        }
        switch (fechando.destino) {
        case Destino::Cores:
        case Destino::Substituicoes:
            cortes_.push_back({inicio, pos_});
            // Readers take the overrides of every such table; a table read as optional stays so.
            if (fechando.destino == Destino::Substituicoes) {
                substituicoesBrutas_ += interior(semCortes(inicio, pos_));
                substituicoesOpcionais_ = substituicoesOpcionais_ || bruto().startsWith("{\\*");
            }
            return;
        case Destino::Listas:
            cortes_.push_back({inicio, pos_});
            listasBrutas_ = interior(semCortes(inicio, pos_));
            return;
        case Destino::Pict: insereFigura(bruto()); return;
        case Destino::Pn: {
            // Numbers that say no start start at 1, as the editor shows them
            // and WordPad counts; some readers count from 0 otherwise.
            QByteArray pn = bruto();
            if (!pnInicioDito_ && pnEstilo_ != QTextListFormat::ListDisc && pnEstilo_ != kPnContinua)
                pn.insert(pn.size() - 1, "\\pnstart1");
            if (pnDoProximo_) {
                pnProximo_ = PnLido{pnEstilo_, pnNivel_, {pnPrefixo_, pnSufixo_}, SemBrancoAposEstrela(pn)};
                return;
            }
            pnEstiloParagrafo_ = pnEstilo_;
            pnNivelParagrafo_ = pnNivel_;
            pnTextoParagrafo_ = {pnPrefixo_, pnSufixo_};
            pnBrutoParagrafo_ = pn;
            return;
        }
        case Destino::Guardar:
            if (palavraGuardada_ == "fldinst") {
                g_.campo = bruto();  // the field's state: its result carries the instruction
                return;
            }
            if (!conteudo_ && !fimFixado_) {  // the preamble keeps it
                cortouNoGuardado_ = false;
                return;
            }
            {
                const QByteArray guardado = std::exchange(cortouNoGuardado_, false) ? semCortes(inicio, pos_) : bruto();
                // One read after text that came before the first paragraph's
                // words (a \u there) still goes with the preamble: readers read
                // it before the paragraph's style words. Also from inside a group
                // of that text: the writer gives the text's groups its own way.
                if (DoPreambulo().contains(palavraGuardada_) && !blocoPendente_ && !tabela_ &&
                    cur_.block() == doc_.begin()) {
                    doPreambuloNoTexto_ += guardado;
                    return;
                }
                insereGuardado(guardado);
            }
            return;
        default: return;
        }
    }

    // The bytes from `de` to `ate` without the groups cut from inside them.
    QByteArray semCortes(qsizetype de, qsizetype ate) {
        QByteArray r;
        const qsizetype inicio = de;
        std::sort(cortes_.begin(), cortes_.end());
        for (const auto& [ini, fim] : cortes_) {
            // Not one outside, nor the whole group's own, nor one inside a
            // cut already made; one right after another is.
            if (ini < de || ini >= ate || (ini == inicio && fim >= ate)) continue;
            JuntaSemOGrupo(r, QByteArrayView(s_).sliced(de, std::max<qsizetype>(0, ini - de)));
            de = std::max(de, fim);
        }
        JuntaSemOGrupo(r, QByteArrayView(s_).sliced(de, std::max<qsizetype>(0, ate - de)));
        return r;
    }

    static QByteArray interior(const QByteArray& grupo) {
        // "{\*\listtable ...}" without the braces and the destination words,
        // nor the white space and line breaks between them.
        qsizetype i = 1;
        while (i < grupo.size() && (grupo[i] == '\\' || std::isalpha(static_cast<unsigned char>(grupo[i])) ||
                                    grupo[i] == '*' || grupo[i] == ' ' || grupo[i] == '\r' || grupo[i] == '\n'))
            ++i;
        return grupo.mid(i, grupo.size() - 1 - i);
    }

    // ---- control words

    void controle() {
        ++pos_;  // the backslash
        if (pos_ >= s_.size()) return;
        const char c = s_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            if (c == '\'') {
                const qsizetype ini = pos_;
                pos_ = FimDoControle(s_, pos_ - 2);
                if (pos_ - ini != 2) return;  // a damaged \'h: nothing
                const int b = s_.mid(ini, 2).toInt(nullptr, 16);
                if (pular_ > 0) {
                    --pular_;
                    return;
                }
                if (g_.destino == Destino::Pict) return;
                const int cp = paginaAtual();
                if (!bytes_.isEmpty() && cp != paginaBytes_) despejaBytes();
                if (bytes_.isEmpty()) topoDosBytes_ = fimTopo_;
                paginaBytes_ = cp;
                bytes_ += char(b);
                return;
            }
            despejaBytes();
            switch (c) {
            case '\\': case '{': case '}': caractere(QChar(c), false); break;
            case '~': caractere(QChar(0xA0), false); break;
            case '_': caractere(QChar(0x2011), false); break;
            case '-': break;  // optional hyphen
            case '*':
                // An optional destination we do not know is skipped whole.
                if (grupoNovo_) {
                    defineDestino(Destino::Ignorar);
                    g_.falt = false;
                    estrela_ = true;
                }
                break;
            case '\r': case '\n':
                secaoAberta_ = false;  // a \par like the word: the section says no more
                paragrafo();
                break;
            default: break;
            }
            return;
        }
        despejaBytes();
        const qsizetype ini = pos_;
        while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        const QByteArray palavra = s_.mid(ini, pos_ - ini);
        bool temParam = false;
        int param = 0;
        if (pos_ < s_.size() && (s_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(s_[pos_])))) {
            param = LeParametro(s_, pos_);
            temParam = true;
        }
        if (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
        palavraControle(palavra, temParam, param);
    }

    // Whether a paragraph word is kept as read; border words only after a
    // paragraph's border side, never a cell's, row's or page's.
    bool PalavraDeParagrafoGuardada(const QByteArray& w) {
        if (PalavraDeParagrafoSimples(w)) return true;
        if (w == "box" || w == "brdrt" || w == "brdrb" || w == "brdrl" || w == "brdrr" || w == "brdrbtw" ||
            w == "brdrbar") {
            g_.bordaDoParagrafo = true;
            return true;
        }
        if (w.startsWith("clbrdr") || w.startsWith("trbrdr") || w.startsWith("pgbrdr") || w == "chbrdr") {
            g_.bordaDoParagrafo = false;
            return false;
        }
        return g_.bordaDoParagrafo && (w.startsWith("brdr") || w == "brsp");
    }

    void defineDestino(Destino d) {
        g_.destino = d;
        g_.profundidadeDestino = pilha_.size();
    }

    void palavraControle(const QByteArray& w, bool temParam, int p) {
        const bool liga = !temParam || p != 0;
        if (w == "bin") {
            // Raw bytes follow; they are data, never groups or words.
            const qsizetype n = std::min<qsizetype>(std::max(0, p), s_.size() - pos_);
            if (g_.destino == Destino::Pict) figura_.dados += s_.mid(pos_, n);
            pos_ += n;
            return;
        }
        if (w == "u") {
            pular_ = 0;
            g_.car.apartado = p == ' ';
            caractere(QChar(static_cast<char16_t>(static_cast<uint16_t>(p))), true);
            g_.car.apartado = false;
            // One that shows nothing before the text starts skips nothing: the
            // preamble is kept as read and would swallow what is written after it.
            pular_ = conteudo_ || g_.destino != Destino::Texto ? g_.uc : 0;
            return;
        }
        if (pular_ > 0) {
            // A control word stands for one fallback character.
            --pular_;
            return;
        }
        if (grupoNovo_ && iniciaDestino(w)) return;
        switch (g_.destino) {
        case Destino::Fontes:
            if (w == "f") {
                terminaNomeFonte();
                fonteAtual_ = p;
                if (fonteAtualBruta_ >= 0) entradaMultipla_ = true;
                fonteAtualBruta_ = p;
                profundidadeEntrada_ = pilha_.size();
                entradaNomeou_ = false;
                charsetAtual_ = 0;
                nomeFonte_.clear();
            } else if (w == "fcharset" && fonteAtual_ >= 0) {
                charsetAtual_ = p;
            }
            return;
        case Destino::Cores:
            if (w == "red") corAtual_[0] = p;
            else if (w == "green") corAtual_[1] = p;
            else if (w == "blue") corAtual_[2] = p;
            return;
        case Destino::Listas:
            if (w == "list") {
                lista_ = Lista{};
                lista_.aberta = true;
                profListaAberta_ = pilha_.size() - 1;
            } else if (w == "listid" && lista_.aberta) {
                lista_.id = p;
                maxListId_ = std::max(maxListId_, p);
            } else if (w == "levelnfc" && lista_.aberta) {
                lista_.formatos.push_back(p);
            } else if ((w == "li" || w == "lin" || w == "fi") && lista_.aberta && !lista_.formatos.isEmpty()) {
                lista_.recuos.resize(lista_.formatos.size());
                (w == "fi" ? lista_.recuos.last().fi : lista_.recuos.last().li) = Twips(p);
            } else if (w == "leveltext" && lista_.aberta) {
                lendoTextoNivel_ = true;
                profTextoNivel_ = pilha_.size();
                textoNivel_.clear();
            }
            return;
        case Destino::Substituicoes:
            // As readers take them, the words of one override hold in its group
            // only: an \ls in a group of its own ties no list.
            if (w == "listoverride") g_.idSubstituicao = -1;
            else if (w == "listid") g_.idSubstituicao = p;
            else if (w == "ls" && g_.idSubstituicao >= 0) lsParaLista_[p] = g_.idSubstituicao;
            return;
        case Destino::Pn:
            if (w == "pnlvlblt") pnEstilo_ = QTextListFormat::ListDisc;
            else if (w == "pnlvlcont") pnEstilo_ = kPnContinua;
            else if (w == "pnlvl" && temParam) {
                pnEstilo_ = QTextListFormat::ListDecimal;
                pnNivel_ = std::clamp(p - 1, 0, 8);
            } else if (w == "pnlvlbody" || w == "pndec") pnEstilo_ = QTextListFormat::ListDecimal;
            else if (w == "pnstart") pnInicioDito_ = true;
            else if (w == "pntxtb") g_.pnTexto = 'b';
            else if (w == "pntxta") g_.pnTexto = 'a';
            else if (w == "pnucrm") pnEstilo_ = QTextListFormat::ListUpperRoman;
            else if (w == "pnlcrm") pnEstilo_ = QTextListFormat::ListLowerRoman;
            else if (w == "pnucltr") pnEstilo_ = QTextListFormat::ListUpperAlpha;
            else if (w == "pnlcltr") pnEstilo_ = QTextListFormat::ListLowerAlpha;
            return;
        case Destino::Pict:
            if (w == "pngblip") figura_.tipo = "png";
            else if (w == "jpegblip") figura_.tipo = "jpeg";
            else if (w == "dibitmap") figura_.tipo = "dib";
            else if (w == "wmetafile" || w == "emfblip" || w == "macpict" || w == "wbitmap" || w == "pmmetafile")
                figura_.tipo = w;
            else if (w == "picwgoal") figura_.largura = p;
            else if (w == "pichgoal") figura_.altura = p;
            else if (w == "picw") figura_.picw = p;
            else if (w == "pich") figura_.pich = p;
            else if (w == "picscalex") figura_.escalaX = p;
            else if (w == "picscaley") figura_.escalaY = p;
            return;
        case Destino::Ignorar:
        case Destino::Guardar:
            return;
        case Destino::Texto:
            break;
        }
        if (w == "ansicpg") { paginaDocumento_ = p; return; }
        if (secaoAberta_) {
            // Text, character and paragraph words are not the section's:
            // character words kept with the break as well would count once
            // more when it is written before the next paragraph's, and
            // paragraph words kept there would outlast a \pard after them.
            if (w == "pard" || w == "plain" || w == "trowd" || w == "intbl" || w == "par" || w == "page" ||
                w == "column" || w == "sect" || w == "cell" || w == "row" || w == "u" ||
                !CaractereDaPalavra(w).isNull() || PalavraDeCaractere(w) || PalavraDeParagrafo(w) ||
                PalavraDeParagrafoGuardada(w))
                secaoAberta_ = false;
            else if (w != "uc")  // the writer says \u its own way
                palavraDaSecao();
        }
        // Paragraphs and rows begin here: what comes before them is the
        // preamble; their own formatting is written anew.
        if (!fimFixado_ && pilha_.size() == 1 &&
            (w == "pard" || w == "trowd" || w == "par" || w == "intbl" || w == "plain")) {
            fimPreambulo_ = inicioToken_;
            fixaFimDoPreambulo();
        }
        if (w == "deff") {
            // The header's: one after text would change what that text was read in.
            if (!conteudo_) {
                fontePadrao_ = p;
                deffLido_ = true;
            }
            return;
        }
        EstadoCaractere& c = g_.car;
        // Whether a paragraph sets its own character words, or goes on in
        // those of the one before: readers give its end mark what it set.
        const EstadoCaractere antes = c;
        struct Marca {
            LeitorRtf* l;
            const EstadoCaractere& antes;
            bool plain;
            ~Marca() {
                if (l->pilha_.size() == 1 && (plain || l->g_.car != antes))
                    l->palavrasNoBloco_ = std::max(l->palavrasNoBloco_, plain ? 2 : 1);
            }
        } marca{this, antes, w == "plain"};
        if (w == "uc") g_.uc = std::max(0, p);
        else if (w == "par") paragrafo();
        else if (w == "pard") {
            palavrasAteOPard_ = false;
            g_.alinhamento = Qt::AlignLeft;
            g_.naTabela = false;
            g_.ls = g_.nivel = g_.nivelLido = 0;
            g_.lsDito = false;
            g_.li = g_.fi = g_.ri = 0;
            g_.sb = g_.sa = g_.sl = 0;
            g_.slmult = false;
            g_.pagebb = g_.bordaDoParagrafo = false;
            g_.ditos = 0;
            g_.paragrafoBruto.clear();
            pnEstiloParagrafo_ = 0;
            pnProximo_.reset();
            recuosFixos_.reset();
        } else if (w == "ql" || w == "qr" || w == "qc" || w == "qj") {
            g_.alinhamento = w == "qr" ? Qt::AlignRight : w == "qc" ? Qt::AlignHCenter : w == "qj" ? Qt::AlignJustify : Qt::AlignLeft;
            g_.ditos |= kDitoAlinhamento;
            recuosFixos_.reset();
        }
        else if (w == "intbl") g_.naTabela = true;
        else if (w == "ls") {
            g_.ls = p;
            g_.lsDito = true;
        }
        else if (w == "ilvl") {
            g_.nivelLido = p;
            g_.nivel = p >= 0 && p <= 8 ? p : 0;
        }
        else if (w == "li" || w == "lin") {
            g_.li = Twips(p);
            g_.ditos |= kDitoLi;
        } else if (w == "fi") {
            g_.fi = Twips(p);
            g_.ditos |= kDitoFi;
        } else if (w == "ri" || w == "rin") {
            g_.ri = Twips(p);
            g_.ditos |= kDitoRi;
        }
        else if (w == "sb") g_.sb = Twips(p);
        else if (w == "sa") g_.sa = Twips(p);
        else if (w == "sl") g_.sl = Twips(p);
        else if (w == "slmult") g_.slmult = liga;
        else if (w == "pagebb") g_.pagebb = liga;
        else if (w == "page" || w == "column" || w == "sect") paragrafo(w);
        else if (PalavraDeParagrafoGuardada(w)) g_.paragrafoBruto += s_.mid(inicioToken_, pos_ - inicioToken_).trimmed();
        else if (w == "trowd") {
            g_.bordaDoParagrafo = false;
            linhaAberta_ = true;
            linhaAtual_ = "\\trowd";
            tamanhoLinha_ = 0;
            celulasNovas_.clear();
            celulaNova_ = {};
        } else if (linhaAberta_ && PalavraDaLinha(w)) {
            // Only the row's own words are kept: text, groups and other words
            // between them are the document's, read where they stand.
            linhaAtual_ += s_.mid(inicioToken_, pos_ - inicioToken_).trimmed();
            if (w == "clmrg") celulaNova_.juntaAEsquerda = liga;
            else if (w == "clvmrg") celulaNova_.juntaAcima = liga;
            else if (w == "cellx") {
                celulaNova_.borda = p;
                celulasNovas_.push_back(celulaNova_);
                celulaNova_ = {};
                tamanhoLinha_ = linhaAtual_.size();
            }
        }
        else if (w == "cell") celula();
        else if (w == "row") linha();
        else if (w == "plain") c = EstadoCaractere{};
        // The default font, or a number the font table does not name, is
        // held one way: it shows the same, and the writer says it one way.
        // Without \deff the first font only shows as the default one, and
        // no number stands for no font; a number the table lacks then shows
        // in the first font and is held as that font's own number.
        else if (w == "f")
            c.fonte = nomes_.contains(p) && (p != fontePadrao_ || !deffLido_) ? p
                      : deffLido_                                           ? -1
                      : nomes_.contains(fontePadrao_)                        ? fontePadrao_
                                                                             : -2;
        else if (w == "fs") {
            c.meiosPontos = temParam && p > 0 ? std::min(p, kMaioresMeiosPontos) : 24;
            c.tamanhoDito = true;
        }
        else if (w == "b") c.negrito = liga;
        else if (w == "i") c.italico = liga;
        else if (w == "ul") c.sublinhado = liga ? w : QByteArray();
        else if (w == "ulnone") c.sublinhado.clear();
        else if (w.startsWith("ul") && EstiloDoSublinhado(w) >= 0) c.sublinhado = liga ? w : QByteArray();
        else if (w == "v") c.oculto = liga;
        else if (PalavraDeCaractereGuardada(w)) {
            // Every group copies them: a run keeps a few, never a document's worth.
            const QByteArray palavra = s_.mid(inicioToken_, pos_ - inicioToken_).trimmed();
            if (c.bruto.size() + palavra.size() <= kMaioresPalavrasGuardadas) c.bruto += palavra;
        }
        else if (w == "caps") c.maiusculas = liga;
        else if (w == "scaps") c.versaletes = liga;
        else if (w == "outl") c.contorno = liga;
        else if (w == "shad") c.sombra = liga;
        else if (w == "expndtw") c.espacamento = Twips(p);
        else if (w == "expnd") c.espacamento = Twips(Twips(p) * 5);  // quarter points
        else if (w == "highlight" || w == "chcbpat") {
            // A colour the table lacks is none, as it shows.
            c.fundo = CorDaTabela(p) ? p : 0;
            if (c.fundo) c.palavraFundo = w[0];
        }
        else if (w == "strike") {
            c.riscado = liga;
            c.riscoDuplo = false;
        }
        else if (w == "striked") c.riscado = c.riscoDuplo = liga;
        else if (w == "super") {
            c.vertical = 1;
            c.palavraVertical.clear();
        }
        else if (w == "sub") {
            c.vertical = 2;
            c.palavraVertical.clear();
        }
        else if (w == "nosupersub") c.vertical = 0;
        else if (w == "up" || w == "dn") {
            // Shown raised or lowered; the distance is written back as read.
            c.vertical = (!temParam || p > 0) ? (w == "up" ? 1 : 2) : 0;
            c.palavraVertical = s_.mid(inicioToken_, pos_ - inicioToken_).trimmed();
        }
        else if (w == "cf") {
            c.cor = CorDaTabela(p) ? p : 0;
            c.corAutomatica = p == 0;
        }
        else if (const QChar ch = CaractereDaPalavra(w); !ch.isNull()) caractere(ch, false);
    }

    bool CorDaTabela(int i) const { return i > 0 && i < cores_.size() && cores_[i].isValid(); }

    static bool DestinoConhecido(const QByteArray& w) {
        return w == "shppict" || w == "fldrslt" || Destinos().contains(w);
    }

    static const QHash<QByteArray, Destino>& Destinos() {
        static const QHash<QByteArray, Destino> destinos = [] {
            QHash<QByteArray, Destino> h;
            // Read for what they say and rebuilt by the writer.
            h.insert("fonttbl", Destino::Fontes);
            h.insert("colortbl", Destino::Cores);
            h.insert("listtable", Destino::Listas);
            h.insert("listoverridetable", Destino::Substituicoes);
            h.insert("pict", Destino::Pict);
            h.insert("pn", Destino::Pn);
            // What the editor generates itself, or a copy of what it reads elsewhere.
            for (const char* d : {"listtext", "pntext", "nonshppict"}) h.insert(d, Destino::Ignorar);
            // Content the editor cannot show: kept as read.
            for (const char* d : {"fldinst", "footnote", "annotation", "atnid", "atnauthor", "atndate",
                                  "atnref", "bkmkstart", "bkmkend", "object", "shp", "shpgrp", "header",
                                  "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
                                  "do", "xe", "tc", "txe"})
                h.insert(d, Destino::Guardar);
            for (const QByteArray& d : DoPreambulo()) h.insert(d, Destino::Guardar);
            return h;
        }();
        return destinos;
    }

    // The first word of a group may choose where its content goes.
    bool iniciaDestino(const QByteArray& w) {
        const QHash<QByteArray, Destino>& destinos = Destinos();
        if (w == "shppict") {
            // The picture for readers that know shapes: read as a picture.
            g_.destino = pilha_.isEmpty() ? Destino::Texto : pilha_.last().destino;
            g_.profundidadeDestino = pilha_.isEmpty() ? 0 : pilha_.last().profundidadeDestino;
            return true;
        }
        if (w == "fldrslt") return false;  // the result of a field shows as text
        // A font's alternative name is no font name and skipped, but what
        // readers find inside it still counts (a list override table).
        if (w == "falt" && g_.destino == Destino::Ignorar && !pilha_.isEmpty() &&
            pilha_.last().destino == Destino::Fontes) {
            g_.falt = true;
            return true;
        }
        const auto it = destinos.constFind(w);
        if (it == destinos.cend()) return false;
        // Inside a group already skipped or kept whole, or a picture, nothing opens (this
        // group's own \* counts for nothing here).
        const Destino pai = pilha_.isEmpty() ? Destino::Texto : pilha_.last().destino;
        // A list override table inside the style sheet or the document's
        // information, before the text or after it, is read as readers
        // read it, and cut from the group kept.
        if (*it == Destino::Substituicoes && pai == Destino::Guardar &&
            (palavraGuardada_ == "stylesheet" || palavraGuardada_ == "info")) {
            cortouNoGuardado_ = true;
            defineDestino(*it);
            return true;
        }
        const bool naFalt = *it == Destino::Substituicoes && pai == Destino::Ignorar && pilha_.last().falt;
        if (!naFalt && (pai == Destino::Ignorar || pai == Destino::Guardar || pai == Destino::Pict)) return true;
        // Inside the font, colour or list tables, or an old list's words,
        // nothing opens: the writer keeps them or their entries as read
        // (the old list's with each item), and a picture, colours or
        // fonts inside would count again each time it is saved. A picture
        // shows only in the text. A colour table inside the list table is
        // read as readers read it, and cut from the list table kept.
        // So is a list override table inside the font, colour or list table,
        // or a font's alternative name.
        const bool coresNaLista = *it == Destino::Cores && pai == Destino::Listas;
        const bool substituicoesNasTabelas =
            naFalt || (*it == Destino::Substituicoes &&
                       (pai == Destino::Fontes || pai == Destino::Cores || pai == Destino::Listas));
        if (!coresNaLista && !substituicoesNasTabelas &&
            (pai == Destino::Fontes || pai == Destino::Cores || pai == Destino::Listas ||
             pai == Destino::Substituicoes || pai == Destino::Pn || (*it == Destino::Pict && pai != Destino::Texto))) {
            defineDestino(Destino::Ignorar);
            return true;
        }
        // A document has one list table: another one (as a group kept as read
        // may hold, written back where it stood) defines nothing, or it would
        // take the place of the one written first. Override tables add up, as
        // readers take them.
        if (*it == Destino::Listas) {
            if (listasLidas_) {
                defineDestino(Destino::Ignorar);
                return true;
            }
            listasLidas_ = true;
        }
        if (*it == Destino::Fontes || *it == Destino::Cores) {
            if (*it == Destino::Cores) corAtual_ = {-1, -1, -1};
        }
        if (*it == Destino::Pict) figura_ = Figura{};
        if (*it == Destino::Pn) {
            // After "{\* " readers number with it only the paragraphs that follow.
            pnDoProximo_ = brancoAposEstrela_;
            pnInicioDito_ = false;
            pnEstilo_ = QTextListFormat::ListDecimal;
            pnNivel_ = 0;
            pnPrefixo_.clear();
            pnSufixo_.clear();
        }
        if (*it == Destino::Guardar) palavraGuardada_ = w;
        defineDestino(*it);
        return true;
    }

    // ---- text

    int paginaAtual() const {
        const int fonte = g_.car.fonte >= 0 ? g_.car.fonte : fontePadrao_;
        const int cp = PaginaDoCharset(charsets_.value(fonte, 0));
        return cp ? cp : paginaDocumento_;
    }

    // The \'hh bytes gathered so far, decoded in their code page at once
    // (a double-byte character comes as two of them).
    void despejaBytes() {
        if (bytes_.isEmpty()) return;
        const QByteArray b = bytes_;
        bytes_.clear();
        QString texto;
        if (paginaBytes_ != 1252 && paginaBytes_ > 0) {
            auto it = decodificadores_.find(paginaBytes_);
            if (it == decodificadores_.end())
                it = decodificadores_.emplace(paginaBytes_, QStringDecoder(NomeDaPagina(paginaBytes_).constData())).first;
            if (it->second.isValid()) texto = it->second.decode(b);
        }
        if (texto.isEmpty())
            for (char ch : b) texto += DeCp1252(static_cast<uint8_t>(ch));
        // Content that starts here started with the first of the bytes.
        const qsizetype topo = fimTopo_;
        fimTopo_ = topoDosBytes_;
        for (QChar ch : texto) caractere(ch, true);
        fimTopo_ = topo;
    }

    void caractere(QChar ch, bool jaDecodificado) {
        if (!jaDecodificado && pular_ > 0) {
            --pular_;
            return;
        }
        switch (g_.destino) {
        case Destino::Fontes:
            if (ch == QLatin1Char(';')) terminaNomeFonte();
            else if (ch.unicode() >= 0x20) nomeFonte_ += ch;  // the writer cannot say a control character
            return;
        case Destino::Cores:
            if (ch == QLatin1Char(';')) {
                cores_.push_back(corAtual_[0] < 0 ? QColor()
                                                  : QColor(corAtual_[0], std::max(0, corAtual_[1]),
                                                           std::max(0, corAtual_[2])));
                corAtual_ = {-1, -1, -1};
            }
            return;
        case Destino::Listas:
            if (lendoTextoNivel_) textoNivel_ += ch;
            return;
        case Destino::Pn:
            if (ch.unicode() < 0x20) return;  // the writer cannot say a control character
            if (g_.pnTexto == 'b') pnPrefixo_ += ch;
            else if (g_.pnTexto == 'a') pnSufixo_ += ch;
            return;
        case Destino::Texto: break;
        default: return;
        }
        // Control characters other than a tab carry nothing (the writer has no way to say them).
        if (ch.unicode() < 0x20 && ch != QLatin1Char('\t')) return;
        comecaConteudo();
        secaoAberta_ = false;
        if (!textoPendente_.isEmpty() && (formatoPendente_ != g_.car || campoPendente_ != g_.campo)) despejaTexto();
        if (textoPendente_.isEmpty()) {
            formatoPendente_ = g_.car;
            campoPendente_ = g_.campo;
        }
        textoPendente_ += ch;
    }

    QTextCharFormat formato(const EstadoCaractere& e, const QByteArray& campo) {
        QTextCharFormat cf;
        // A number the table lacks shows in its first font, where the table
        // has no font 0 either.
        const bool semAPrimeira = e.fonte == -2 && !nomes_.contains(fontePadrao_) && !nomes_.isEmpty();
        const int numero = e.fonte >= 0 ? e.fonte : semAPrimeira ? nomes_.firstKey() : fontePadrao_;
        const QString nome = nomes_.value(numero);
        if (!nome.isEmpty()) cf.setFontFamilies({nome});
        // Other readers show text that names no font in a default of their
        // own: it is written so while it keeps the family it shows.
        if (e.fonte == -1 && (!deffLido_ || nome.isEmpty())) cf.setProperty(kSemFonte, nome);
        // Entries that share a name may differ in character set; the default
        // font's runs too, as the writer names every run's font.
        if (numero >= 0 && vezesDoNome_.value(nome) > 1) cf.setProperty(kNumeroFonte, numero);
        formatou_ = true;
        cf.setFontPointSize(e.meiosPontos / 2.0);
        if (!e.tamanhoDito) cf.setProperty(kSemTamanho, true);
        cf.setFontWeight(e.negrito ? QFont::Bold : QFont::Normal);
        cf.setFontItalic(e.italico);
        if (!e.sublinhado.isEmpty()) {
            cf.setUnderlineStyle(static_cast<QTextCharFormat::UnderlineStyle>(EstiloDoSublinhado(e.sublinhado)));
            if (PalavraDoSublinhado(cf.underlineStyle()) != e.sublinhado) cf.setProperty(kSublinhado, e.sublinhado);
        } else {
            cf.setFontUnderline(false);
        }
        if (e.riscado) cf.setFontStrikeOut(true);
        if (e.riscado && e.riscoDuplo) cf.setProperty(kRiscoDuplo, true);
        if (e.apartado) cf.setProperty(kEspacoApartado, true);
        if (e.maiusculas) cf.setFontCapitalization(QFont::AllUppercase);
        else if (e.versaletes) cf.setFontCapitalization(QFont::SmallCaps);
        if (e.espacamento) {
            cf.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            cf.setFontLetterSpacing(e.espacamento / 15.0);
        }
        if (e.contorno) cf.setTextOutline(QPen(Qt::black, 0));
        if (e.sombra) cf.setProperty(kSombra, true);
        if (!e.bruto.isEmpty()) cf.setProperty(kCaractereBruto, e.bruto);
        if (e.fundo > 0 && e.fundo < cores_.size() && cores_[e.fundo].isValid()) {
            cf.setBackground(cores_[e.fundo]);
            if (e.palavraFundo == 'c') cf.setProperty(kFundo, int('c'));
        }
        if (e.vertical == 1) cf.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (e.vertical == 2) cf.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (e.vertical && !e.palavraVertical.isEmpty()) cf.setProperty(kPalavraVertical, e.palavraVertical);
        if (e.cor > 0 && e.cor < cores_.size() && cores_[e.cor].isValid()) cf.setForeground(cores_[e.cor]);
        else if (e.corAutomatica) cf.setProperty(kCorAutomatica, true);
        if (!campo.isEmpty()) cf.setProperty(kCampo, campo);
        return cf;
    }

    void despejaTexto() {
        if (textoPendente_.isEmpty()) return;
        posiciona();
        QTextCharFormat cf = formato(formatoPendente_, campoPendente_);
        if (formatoPendente_.oculto) {
            // Hidden text is not shown: one invisible object keeps it, also
            // the text of a run before it that looks the same.
            cf.setObjectType(kObjetoGuardado);
            QString texto = textoPendente_;
            if (!cur_.atBlockStart()) {
                QTextCharFormat antes = cur_.charFormat();
                if (antes.objectType() == kObjetoGuardado && antes.hasProperty(kOculto)) {
                    const QString ja = antes.stringProperty(kOculto);
                    antes.clearProperty(kOculto);
                    if (antes == cf) {
                        texto = ja + texto;
                        cur_.deletePreviousChar();
                    }
                }
            }
            cf.setProperty(kOculto, texto);
            cur_.insertText(QString(QChar::ObjectReplacementCharacter), cf);
        } else {
            cur_.insertText(textoPendente_, cf);
        }
        textoPendente_.clear();
    }

    // Before anything enters the document: the paragraph a \par left open,
    // the table a row starts or ends.
    // The preamble ends where the top-level token holding the first content starts.
    void comecaConteudo() {
        if (conteudo_) return;
        conteudo_ = true;
        if (fimFixado_) return;
        fimPreambulo_ = fimTopo_;
        fixaFimDoPreambulo();
    }

    // The character words of the preamble, written again as read, are not
    // the first paragraph's own: it starts in what they leave in force.
    void fixaFimDoPreambulo() {
        fimFixado_ = true;
        palavrasNoBloco_ = 0;
        palavrasAteOPard_ = false;
        inicioDoBloco_ = pilha_.size() > 1 ? pilha_[1].car : g_.car;
        EstadoCaractere limpo;
        limpo.bruto = inicioDoBloco_.bruto;
        preambuloFormata_ = inicioDoBloco_ != limpo;
        carDoPreambulo_ = inicioDoBloco_;
    }

    void posiciona() {
        comecaConteudo();
        const bool naTabela = g_.naTabela;
        if (tabela_ && !naTabela) saiDaTabela();
        if (naTabela && !tabela_) entraNaTabela();
        if (naTabela && linhaFechada_) novaLinha();
        if (naTabela && celulaFechada_) proximaCelula();
        if (blocoPendente_) {
            blocoPendente_ = false;
            // A new paragraph takes nothing of the last one's list or alignment,
            // nor the characters the last one's text ended in.
            cur_.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
    }

    // `porPar`: a \par ends it, the next one goes on in its paragraph words.
    void fechaBloco(bool porPar = false) {
        if (recuosFixos_) {
            const Recuos depois = Recuos::De(g_);
            recuosFixos_->Aplica(g_);
            recuosFixos_.reset();
            fechaBloco(porPar);
            depois.Aplica(g_);
            return;
        }
        // An \ls that no override table read so far names (\ls0 among
        // them) takes the paragraph out of any list, as readers read it;
        // written as \ls0, it says so wherever the table is written.
        const bool semLista = g_.lsDito && (g_.ls <= 0 || !lsParaLista_.contains(g_.ls));
        const int ls = semLista ? 0 : g_.ls;
        int estilo = 0, nivel = g_.nivel;
        TextoNivel textoLs;
        bool definida = false;
        // An item takes its level's indents where it says none itself.
        int li = g_.li, fi = g_.fi;
        if (ls > 0) {
            const Lista lista = listas_.value(lsParaLista_.value(ls, -1));
            const qsizetype i = g_.nivel < lista.formatos.size() ? g_.nivel : (lista.formatos.isEmpty() ? -1 : 0);
            definida = i >= 0;
            estilo = EstiloDoNfc(i >= 0 ? lista.formatos[i] : 23);
            if (i >= 0 && i < lista.textos.size()) textoLs = lista.textos[i];
            if (i >= 0 && i < lista.recuos.size() && estilo) {
                if (!(g_.ditos & kDitoLi) && lista.recuos[i].li) li = *lista.recuos[i].li;
                if (!(g_.ditos & kDitoFi) && lista.recuos[i].fi) fi = *lista.recuos[i].fi;
            }
        } else if (pnEstiloParagrafo_ != 0 && pnEstiloParagrafo_ != kPnContinua) {
            estilo = pnEstiloParagrafo_;
            nivel = pnNivelParagrafo_;
        }
        const bool numerada = estilo <= QTextListFormat::ListDecimal;
        // An old-style numbered list (\pn) goes on while its paragraphs
        // follow one another, or a paragraph continues one of its items.
        const bool continua = ls == 0 && pnEstiloParagrafo_ == kPnContinua;
        if (!continua && (estilo == 0 || ls > 0)) listaPn_ = nullptr;
        QTextBlockFormat bf = cur_.blockFormat();
        // Written back as they came, without them, while they stay the level's.
        bf.clearProperty(kLiDoNivel);
        bf.clearProperty(kFiDoNivel);
        // An item of a list table that says no indents takes its level's,
        // none where the level says none: written back without them.
        const bool doNivel = ls > 0 && estilo;
        if (li != g_.li || (doNivel && !(g_.ditos & kDitoLi))) bf.setProperty(kLiDoNivel, li);
        if (fi != g_.fi || (doNivel && !(g_.ditos & kDitoFi))) bf.setProperty(kFiDoNivel, fi);
        bf.setAlignment(g_.alinhamento);
        // Indents in pixels of 96 dpi. An item's text starts at its left
        // indent, its number in the hanging first line before it.
        const double listaPx = estilo ? (nivel + 1) * doc_.indentWidth() : 0;
        if (li || estilo) bf.setLeftMargin(li / 15.0 - listaPx);
        if (g_.ri) bf.setRightMargin(g_.ri / 15.0);
        if (g_.sb) bf.setTopMargin(g_.sb / 15.0);
        if (g_.sa) bf.setBottomMargin(g_.sa / 15.0);
        // \sl0 is single spacing; a negative one is exact, a positive one
        // at least, or a multiple of single spacing (240) with \slmult1;
        // \sl240\slmult1 is single spacing too.
        if (g_.sl < 0) bf.setLineHeight(-g_.sl / 15.0, QTextBlockFormat::FixedHeight);
        else if (g_.sl > 0 && g_.slmult) {
            if (g_.sl != 240) bf.setLineHeight(g_.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        }
        else if (g_.sl > 0) bf.setLineHeight(g_.sl / 15.0, QTextBlockFormat::MinimumHeight);
        if (g_.pagebb) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // A list level without a number (an outline's) is not shown as a list, but kept.
        // A paragraph that said an old list goes on after it says so again.
        const QByteArray bruto =
            g_.paragrafoBruto + (ls > 0 && estilo == 0 ? "\\ls" + QByteArray::number(ls) + "\\ilvl" +
                                                             QByteArray::number(g_.nivelLido)
                                                       : QByteArray()) +
            (semLista ? QByteArray("\\ls0") : QByteArray()) +
            (continua ? QByteArray(kPnContinuaRtf) : QByteArray());
        if (!bruto.isEmpty()) {
            bf.setProperty(kParagrafoBruto, bruto);
            bf.setTabPositions(Tabulacoes(g_.paragrafoBruto));
        }
        // Words that change nothing in the end (\highlight1 and \highlight0)
        // set nothing; an empty paragraph's words are written with it in any case.
        // Hidden text is kept apart from the characters: a paragraph that ends
        // hidden says nothing a reader gives its end mark.
        EstadoCaractere fim = g_.car;
        fim.oculto = inicioDoBloco_.oculto;
        // Nor is a paragraph's end mark raised or lowered: the writer ends
        // such a run before it, as some readers split the paragraph there.
        EstadoCaractere inicio = inicioDoBloco_;
        if (cur_.block().length() > 1) {
            fim.vertical = inicio.vertical = 0;
            fim.palavraVertical.clear();
            inicio.palavraVertical.clear();
        }
        if (palavrasNoBloco_ == 1 && fim == inicio) palavrasNoBloco_ = 0;
        inicioDoBloco_ = g_.car;
        // An empty paragraph or cell keeps the characters it was read with;
        // set once the tables are whole (a cell's block character format
        // breaks later merges of cells).
        if (cur_.block().length() == 1) {
            // Hidden text has no character format of its own: an empty one's is told apart.
            QTextCharFormat vazio = formato(g_.car, {});
            if (g_.car.oculto) vazio.setProperty(kVazioOculto, true);
            bf.setProperty(kCaractereDoVazio, QVariant::fromValue<QTextFormat>(vazio));
        }
        // A paragraph that follows one with character words and no \pard
        // between: readers give its end mark those words too, so it says
        // them all again.
        const int palavras = palavrasAteOPard_ ? 2 : palavrasNoBloco_;
        if (palavras && cur_.block().length() > 1) {
            bf.setProperty(kFormatoProprio, palavras);
            EstadoCaractere marca = g_.car;
            marca.vertical = 0;
            marca.palavraVertical.clear();
            bf.setProperty(kFimCaractere, QVariant::fromValue<QTextFormat>(formato(marca, {})));
        }
        palavrasAteOPard_ = porPar && palavras;
        // A list item's indents are written in any case; one of a level
        // past the list's only where it said them, as readers take the
        // level's then.
        const bool foraDosNiveis = ls > 0 && g_.nivelLido != g_.nivel;
        if (estilo && foraDosNiveis) bf.setProperty(kNivelLido, g_.nivelLido);
        const int ditos = estilo && !foraDosNiveis ? g_.ditos & ~(kDitoLi | kDitoFi) : g_.ditos;
        if (ditos) bf.setProperty(kDitos, ditos);
        palavrasNoBloco_ = 0;
        if (estilo) {
            if (li || fi) bf.setProperty(kFi, fi);
            // A number that does not hang sits at the first line's indent and
            // its text at the next default tab stop, as word processors show it.
            if (fi >= 0) bf.setTextIndent((((li + fi) / 720 + 1) * 720 - li) / 15.0);
        } else if (g_.fi) {
            bf.setTextIndent(g_.fi / 15.0);
        }
        cur_.setBlockFormat(bf);
        if (estilo == 0) return;
        QTextList* aberta = nullptr;
        if (ls > 0) {
            aberta = listasAbertas_[std::make_pair(ls, nivel)];
        } else if (listaPn_ && listaPn_->format().style() == estilo && listaPn_->format().indent() == nivel + 1) {
            aberta = listaPn_;
        }
        if (aberta) {
            aberta->add(cur_.block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(static_cast<QTextListFormat::Style>(estilo));
        lf.setIndent(nivel + 1);
        if (ls > 0) {
            // A number the list table does not define is written with a definition of its own.
            if (definida) lf.setProperty(kLs, ls);
            if (numerada && textoLs.lido) {
                lf.setNumberPrefix(textoLs.antes);
                lf.setNumberSuffix(textoLs.depois);
            }
        } else {
            // Written back as it came: readers place its indents by it.
            lf.setProperty(kPn, pnBrutoParagrafo_);
            if (numerada) {
                // The texts around the number, as \pntxtb and \pntxta give them.
                lf.setNumberPrefix(pnTextoParagrafo_.first);
                lf.setNumberSuffix(pnTextoParagrafo_.second);
            }
        }
        QTextList* nova = cur_.createList(lf);
        if (ls > 0) listasAbertas_[std::make_pair(ls, nivel)] = nova;
        else listaPn_ = nova;
    }

    // The tab stops the editor shows: \txN, of the kind a \tq word before it gives.
    static QList<QTextOption::Tab> Tabulacoes(const QByteArray& palavras) {
        QList<QTextOption::Tab> tabs;
        QTextOption::TabType tipo = QTextOption::LeftTab;
        for (qsizetype i = palavras.indexOf('\\'); i >= 0 && i < palavras.size();) {
            qsizetype j = i + 1;
            while (j < palavras.size() && std::isalpha(static_cast<unsigned char>(palavras[j]))) ++j;
            const QByteArray w = palavras.mid(i + 1, j - i - 1);
            const int n = LeParametro(palavras, j);
            if (w == "tqr") tipo = QTextOption::RightTab;
            else if (w == "tqc") tipo = QTextOption::CenterTab;
            else if (w == "tqdec") tipo = QTextOption::DelimiterTab;
            else if (w == "tx" || w == "tb") {
                if (w == "tx") tabs << QTextOption::Tab(Twips(n) / 15.0, tipo, tipo == QTextOption::DelimiterTab ? QChar('.') : QChar());
                tipo = QTextOption::LeftTab;
            }
            i = palavras.indexOf('\\', j);
        }
        return tabs;
    }

    static int EstiloDoNfc(int nfc) {
        switch (nfc) {
        case 0: return QTextListFormat::ListDecimal;
        case 1: return QTextListFormat::ListUpperRoman;
        case 2: return QTextListFormat::ListLowerRoman;
        case 3: return QTextListFormat::ListUpperAlpha;
        case 4: return QTextListFormat::ListLowerAlpha;
        case 23: return QTextListFormat::ListDisc;
        default: return 0;  // no number: a plain paragraph
        }
    }

    // A paragraph ends, by \par or by a page, column or section break.
    // A break right after a \par ends that same paragraph once more; the
    // words of a new section that follow a \sect stay with it.
    void paragrafo(const QByteArray& fim = {}) {
        if (g_.destino != Destino::Texto) return;
        despejaTexto();
        const bool depoisDePar = blocoPendente_ && !fim.isEmpty() && !tabela_;
        if (!depoisDePar) {
            posiciona();
            fechaBloco(fim.isEmpty());
        }
        if (fim.isEmpty()) {
            blocoPendente_ = true;
            if (pnProximo_) {
                pnEstiloParagrafo_ = pnProximo_->estilo;
                pnNivelParagrafo_ = pnProximo_->nivel;
                pnTextoParagrafo_ = pnProximo_->texto;
                pnBrutoParagrafo_ = pnProximo_->bruto;
                pnProximo_.reset();
            }
            return;
        }
        QTextBlockFormat bf = cur_.blockFormat();
        QByteArray palavras = bf.property(kFimBloco).toByteArray();
        // The first break says what it was: a page break's own is kept with the words.
        if (depoisDePar && palavras.isEmpty())
            palavras = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter ? "\\page" : "\\par";
        if (fim == "page") bf.setPageBreakPolicy(bf.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysAfter);
        if (fim != "page" || !palavras.isEmpty()) bf.setProperty(kFimBloco, palavras + "\\" + fim);
        cur_.setBlockFormat(bf);
        secaoAberta_ = fim == "sect";
        blocoPendente_ = true;
    }

    // A word of the section a \sect opened, kept with the break.
    void palavraDaSecao() {
        QTextBlockFormat bf = cur_.blockFormat();
        bf.setProperty(kFimBloco, bf.property(kFimBloco).toByteArray() + s_.mid(inicioToken_, pos_ - inicioToken_).trimmed());
        cur_.setBlockFormat(bf);
    }

    // ---- tables

    // The definition of the row about to be filled: the one just read,
    // or the last one again.
    void guardaDefinicaoDaLinha() {
        if (!linhaAberta_) return;
        definicaoDaLinha_ = tamanhoLinha_ > 0 ? linhaAtual_.left(tamanhoLinha_) : QByteArray();
        celulasDaLinha_ = celulasNovas_;
        // Boundaries that do not grow are read as the least that does.
        for (size_t i = 1; i < celulasDaLinha_.size(); ++i)
            celulasDaLinha_[i].borda = std::max(celulasDaLinha_[i].borda, celulasDaLinha_[i - 1].borda + 1);
        linhaAberta_ = false;
    }

    void entraNaTabela() {
        guardaDefinicaoDaLinha();
        bordas_.clear();
        for (const CelulaDefinida& c : celulasDaLinha_) bordas_.push_back(c.borda);
        const int colunas = std::max<int>(1, int(bordas_.size()));
        if (!gastaCelulas(colunas)) celulasRestantes_ = 0;  // a definition costs at least its own bytes
        const bool noInicio = cur_.position() == 0 && cur_.block().text().isEmpty();
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setCellPadding(2);
        tf.setCellSpacing(0);
        blocoPendente_ = false;  // the table follows the paragraph a \\par closed
        tabela_ = cur_.insertTable(1, colunas, tf);
        // A list goes on within its cell only, as at a \\cell: one from
        // before the table does not go on in it.
        listasAbertas_.clear();
        listaPn_ = nullptr;
        if (noInicio) {
            QTextBlockFormat marca;
            marca.setProperty(kAntesTabela, true);
            QTextCursor antes(&doc_);
            antes.mergeBlockFormat(marca);
        }
        linhaTabela_ = 0;
        linhaSemLugar_ = false;
        dispoeLinha();
    }

    // A row's boundaries join the table's: a new one inside a column splits
    // it, and each cell of the rows above that covered it covers both parts.
    // The row is added too; false, and nothing done, past the budget.
    bool acomodaLinha() {
        qsizetype novas = 0, semBorda = tabela_->columns() - qsizetype(bordas_.size());
        for (const CelulaDefinida& c : celulasDaLinha_)
            if (!std::binary_search(bordas_.begin(), bordas_.end(), c.borda)) {
                if (c.borda > (bordas_.empty() ? INT_MIN : bordas_.back()) && semBorda > 0) --semBorda;
                else ++novas;
            }
        if (!gastaCelulas(novas * tabela_->rows() + tabela_->columns() + novas)) return false;
        for (const CelulaDefinida& c : celulasDaLinha_) {
            const auto it = std::lower_bound(bordas_.begin(), bordas_.end(), c.borda);
            if (it != bordas_.end() && *it == c.borda) continue;
            const int j = int(it - bordas_.begin()), colunas = tabela_->columns();
            if (it == bordas_.end() && colunas > j) {  // a column that came without one takes it
                bordas_.push_back(c.borda);
                continue;
            }
            if (j == colunas) {
                tabela_->appendColumns(1);
            } else {
                tabela_->insertColumns(j + 1, 1);
                for (int r = 0; r < tabela_->rows(); ++r) {
                    const QTextTableCell cel = tabela_->cellAt(r, j);
                    if (cel.row() != r || tabela_->cellAt(r, j + 1) == cel) continue;
                    juntaCelulas(r, cel.column(), cel.rowSpan(), cel.columnSpan() + 1);
                }
                for (QList<int>& colunasDaLinha : colunasDasLinhas_)
                    for (int& coluna : colunasDaLinha)
                        if (coluna > j) ++coluna;
            }
            bordas_.insert(bordas_.begin() + j, c.borda);
        }
        tabela_->appendRows(1);
        return true;
    }

    // Where the cells of the row just added go: each over the columns up to
    // its boundary, merged with the one before or above it where it says so.
    void dispoeLinha() {
        const int r = linhaTabela_, colunas = tabela_->columns();
        colunasDaLinha_.clear();
        cobertas_.clear();
        struct Grupo {
            int inicio, fim;
            bool acima;
        };
        std::vector<Grupo> grupos;
        int inicio = 0;
        for (const CelulaDefinida& c : celulasDaLinha_) {
            if (inicio >= colunas) {  // no column left: it joins the last cell
                colunasDaLinha_ << grupos.back().inicio;
                cobertas_.push_back(true);
                continue;
            }
            const int fim = std::clamp(int(std::lower_bound(bordas_.begin(), bordas_.end(), c.borda) - bordas_.begin()),
                                       inicio, colunas - 1);
            if (c.juntaAEsquerda && !grupos.empty()) {
                grupos.back().fim = fim;
                colunasDaLinha_ << grupos.back().inicio;
                cobertas_.push_back(true);
            } else {
                grupos.push_back({inicio, fim, c.juntaAcima});
                colunasDaLinha_ << inicio;
                cobertas_.push_back(false);
            }
            inicio = fim + 1;
        }
        for (const Grupo& g : grupos) {
            const int largura = g.fim - g.inicio + 1;
            if (largura > 1) juntaCelulas(r, g.inicio, 1, largura);
            if (!g.acima || r == 0) continue;
            const QTextTableCell acima = tabela_->cellAt(r - 1, g.inicio);
            if (acima.column() != g.inicio || acima.columnSpan() != largura || acima.row() + acima.rowSpan() != r) continue;
            juntaCelulas(acima.row(), g.inicio, r - acima.row() + 1, largura);
            for (qsizetype i = 0; i < colunasDaLinha_.size(); ++i)
                if (colunasDaLinha_[i] == g.inicio) cobertas_[size_t(i)] = true;
        }
        definicoes_ << definicaoDaLinha_;
        colunasDasLinhas_.push_back(colunasDaLinha_);
        celulaDaLinha_ = -1;
        colunaTabela_ = 0;
        linhaFechada_ = false;
        celulaFechada_ = true;  // the text goes into the first cell
    }

    // Qt merges a cell by taking out the mark it starts with, and the
    // paragraph before that mark (the last of another cell) then takes the
    // merged cell's format and leaves its list; each is put back, or the
    // same table read in another order would hold other paragraphs.
    void juntaCelulas(int linha, int coluna, int linhas, int colunas) {
        struct Antes {
            QTextCursor onde;
            QTextBlockFormat formato;
            QPointer<QTextList> lista;
        };
        std::vector<Antes> antes;
        for (int r = linha; r < linha + linhas; ++r)
            for (int c = coluna; c < coluna + colunas; ++c) {
                const QTextTableCell cel = tabela_->cellAt(r, c);
                if ((r == linha && c == coluna) || cel.row() != r || cel.column() != c) continue;
                // Not a paragraph of a cell merged with the rest: that one goes.
                const QTextBlock b = doc_.findBlock(cel.firstPosition() - 1);
                const QTextTableCell dono = tabela_->cellAt(b.position());
                if (!b.isValid() || (dono.isValid() && dono != tabela_->cellAt(linha, coluna) &&
                                     dono.row() >= linha && dono.row() < linha + linhas &&
                                     dono.column() >= coluna && dono.column() < coluna + colunas))
                    continue;
                antes.push_back({QTextCursor(b), b.blockFormat(), b.textList()});
            }
        tabela_->mergeCells(linha, coluna, linhas, colunas);
        for (Antes& a : antes) {
            const QTextBlock b = a.onde.block();
            if (!b.isValid()) continue;
            if (b.blockFormat() != a.formato) a.onde.setBlockFormat(a.formato);
            if (a.lista && !b.textList()) a.lista->add(b);
        }
    }

    // Cells cost the document's bytes: a row that reuses a wide definition
    // or a column added to a long table could otherwise build far more
    // cells than the text holds. Past the budget, text joins the last cell.
    bool gastaCelulas(qsizetype n) {
        if (n > celulasRestantes_) return false;
        celulasRestantes_ -= n;
        return true;
    }

    // A break that a cell, row or table ends before another paragraph
    // starts in it ends nothing.
    void soltaQuebra() {
        if (!blocoPendente_) return;
        QTextBlockFormat bf = cur_.blockFormat();
        const auto politica = bf.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysAfter;
        if (!bf.hasProperty(kFimBloco) && politica == bf.pageBreakPolicy()) return;
        bf.clearProperty(kFimBloco);
        if (politica) bf.setPageBreakPolicy(politica);
        else bf.clearProperty(QTextFormat::PageBreakPolicy);
        cur_.setBlockFormat(bf);
    }

    void novaLinha() {
        soltaQuebra();
        guardaDefinicaoDaLinha();
        linhaFechada_ = blocoPendente_ = false;
        if (linhaSemLugar_) return;
        if (!acomodaLinha()) {
            linhaSemLugar_ = true;
            celulaFechada_ = true;
            return;
        }
        ++linhaTabela_;
        dispoeLinha();
    }

    // Whether the next cell is one merged into another.
    bool proximaCoberta() const {
        const size_t i = size_t(celulaDaLinha_ + 1);
        return linhaSemLugar_ || (i < cobertas_.size() && cobertas_[i]);
    }

    void celula() {
        g_.naTabela = true;
        despejaTexto();
        if (tabela_ && linhaFechada_) novaLinha();
        // A merged cell's \cell with nothing in it adds nothing to the cell it joins.
        if (tabela_ && celulaFechada_ && proximaCoberta()) {
            ++celulaDaLinha_;
            return;
        }
        posiciona();
        fechaBloco();
        listasAbertas_.clear();
        listaPn_ = nullptr;
        celulaFechada_ = true;
        blocoPendente_ = false;
    }

    // The text goes on in the next cell; where that one is merged into
    // another, in a paragraph of its own at that one's end.
    void proximaCelula() {
        soltaQuebra();
        celulaFechada_ = blocoPendente_ = false;
        bool junta = proximaCoberta();
        ++celulaDaLinha_;
        int alvo = colunaTabela_, linha = linhaTabela_;
        if (linhaSemLugar_) {
            linha = tabela_->rows() - 1;
            alvo = tabela_->columns() - 1;
        } else if (celulaDaLinha_ < colunasDaLinha_.size()) {
            alvo = colunasDaLinha_[celulaDaLinha_];
        } else if (celulaDaLinha_ == 0) {
            alvo = 0;
        } else {
            // More cells than the row defines: the next column, if it can be had.
            alvo = colunaTabela_ + tabela_->cellAt(linha, colunaTabela_).columnSpan();
            if (alvo >= tabela_->columns() && gastaCelulas(tabela_->rows())) tabela_->appendColumns(1);
            if (alvo >= tabela_->columns()) {
                alvo = colunaTabela_;
                junta = true;
            }
        }
        const QTextTableCell cel = tabela_->cellAt(linha, alvo);
        if (junta || cel.row() != linha || cel.column() != alvo) {
            cur_ = cel.lastCursorPosition();
            blocoPendente_ = true;
            retomaListas(cel);
        } else {
            cur_ = cel.firstCursorPosition();
        }
        colunaTabela_ = cel.column();
    }

    // Text that goes on at the end of a cell read before goes on in its
    // lists, as it does when that cell is written with the text in it.
    void retomaListas(const QTextTableCell& cel) {
        listasAbertas_.clear();
        listaPn_ = nullptr;
        for (QTextFrame::iterator it = cel.begin(); !it.atEnd(); ++it) {
            if (it.currentFrame()) continue;
            QTextList* l = it.currentBlock().textList();
            const bool continua =
                it.currentBlock().blockFormat().property(kParagrafoBruto).toByteArray().endsWith(kPnContinuaRtf);
            if (!l && continua) continue;
            listaPn_ = l && l->format().hasProperty(kPn) ? l : nullptr;
            if (l && l->format().intProperty(kLs) > 0)
                listasAbertas_[std::make_pair(l->format().intProperty(kLs), l->format().indent() - 1)] = l;
        }
    }

    void linha() {
        despejaTexto();
        if (!tabela_) return;
        // A cell's text the row ends without its \cell is still a paragraph,
        // and its lists end with the cell, as at a \cell. One a break closed
        // is not closed again in the words said after the break.
        if (!celulaFechada_ && !linhaFechada_) {
            if (!blocoPendente_) fechaBloco();
            listasAbertas_.clear();
            listaPn_ = nullptr;
        }
        soltaQuebra();
        linhaFechada_ = true;
        blocoPendente_ = false;
    }

    void saiDaTabela() {
        soltaQuebra();
        QTextTableFormat tf = tabela_->format();
        tf.setProperty(kLinhas, definicoes_);
        QVariantList colunas;
        for (const QList<int>& c : colunasDasLinhas_) colunas << QVariant::fromValue(c);
        tf.setProperty(kColunasDasLinhas, colunas);
        QVariantList bordas;
        for (int b : bordas_) bordas << b;
        tf.setProperty(kBordas, bordas);
        // Each column as wide as its boundaries make it, where all came with
        // one and the table is no wider than a layout can hold.
        if (!bordas_.empty() && qsizetype(bordas_.size()) == tabela_->columns()) {
            QList<QTextLength> larguras;
            qint64 total = 0;
            const double margens = 2 * tf.border();  // the layout adds a border on each side of a fixed width
            for (size_t j = 0; j < bordas_.size(); ++j) {
                const int largura = std::max(15, bordas_[j] - (j ? bordas_[j - 1] : 0));
                total += largura;
                larguras << QTextLength(QTextLength::FixedLength, std::max(1.0, Twips(largura) / 15.0 - margens));
            }
            if (total <= kMaioresTwips) tf.setColumnWidthConstraints(larguras);
        }
        tabela_->setFormat(tf);
        cur_ = tabela_->lastCursorPosition();
        cur_.movePosition(QTextCursor::NextBlock);
        tabela_ = nullptr;
        definicoes_.clear();
        colunasDasLinhas_.clear();
        bordas_.clear();
        listasAbertas_.clear();
        listaPn_ = nullptr;
        blocoPendente_ = false;
    }

    // ---- pictures and kept groups

    void hexFigura(char c) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return;
        if (figura_.meioByte < 0) {
            figura_.meioByte = v;
        } else {
            figura_.dados += char((figura_.meioByte << 4) | v);
            figura_.meioByte = -1;
        }
    }

    static QImage ImagemDe(const Figura& f) {
        if (f.tipo == "png") return QImage::fromData(f.dados, "PNG");
        if (f.tipo == "jpeg") return QImage::fromData(f.dados, "JPEG");
        if (f.tipo == "dib" && f.dados.size() >= 40) {
            // A device-independent bitmap is a BMP file without its file header.
            const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(f.dados.constData() + at); };
            const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(f.dados.constData() + at); };
            const quint32 cabecalho = u32(0);
            const int bits = u16(14);
            quint32 cores = cabecalho >= 36 ? u32(32) : 0;
            if (cores == 0 && bits <= 8) cores = 1u << bits;
            quint32 mascaras = (cabecalho == 40 && u32(16) == 3) ? 12 : 0;
            const quint32 inicio = 14 + cabecalho + mascaras + cores * 4;
            QByteArray bmp("BM");
            char n[4];
            qToLittleEndian<quint32>(quint32(14 + f.dados.size()), n);
            bmp.append(n, 4);
            bmp.append(4, '\0');
            qToLittleEndian<quint32>(inicio, n);
            bmp.append(n, 4);
            return QImage::fromData(bmp + f.dados, "BMP");
        }
        return {};
    }

    void insereFigura(const QByteArray& bruto) {
        despejaTexto();
        posiciona();
        const QImage img = ImagemDe(figura_);
        QTextImageFormat fmt;
        const QString nome = QStringLiteral("rtf-figura:%1").arg(++figuras_);
        fmt.setName(nome);
        // Shown at the size the document asks for, in pixels of 96 dpi.
        // A size no page could hold is shown as large as a page may be.
        const auto tamanho = [](int meta, int pic, int escala) {
            const double twips = meta > 0 ? double(meta) : pic * 15.0;
            return std::min(twips * escala / 100.0 / 15.0, kMaiorFiguraPx);
        };
        const double largura = tamanho(figura_.largura, figura_.picw, figura_.escalaX);
        const double altura = tamanho(figura_.altura, figura_.pich, figura_.escalaY);
        if (largura > 0) fmt.setWidth(largura);
        if (altura > 0) fmt.setHeight(altura);
        if (!img.isNull()) doc_.addResource(QTextDocument::ImageResource, QUrl(nome), img);
        fmt.setProperty(kBruto, bruto);
        cur_.insertImage(fmt);
    }

    void insereGuardado(const QByteArray& bruto) {
        despejaTexto();
        posiciona();
        QTextCharFormat cf;
        cf.setObjectType(kObjetoGuardado);
        cf.setProperty(kBruto, bruto);
        cur_.insertText(QString(QChar::ObjectReplacementCharacter), cf);
    }

    void terminaNomeFonte() {
        if (fonteAtual_ < 0) return;
        const QString nome = nomeFonte_.trimmed();
        // The first entry that names a font is the font: the writer gives back
        // that entry alone, so its character set is the font's too.
        if (!nome.isEmpty() && !nomes_.contains(fonteAtual_)) {
            nomes_.insert(fonteAtual_, nome);
            const int vezes = ++vezesDoNome_[nome];
            if (vezes == 1) primeiraDoNome_.insert(nome, fonteAtual_);
            if (vezes == 2 && formatou_) tardias_.insert(nome, primeiraDoNome_.value(nome));
            if (charsetAtual_) charsets_[fonteAtual_] = charsetAtual_;
            entradaNomeou_ = fonteAtual_ == fonteAtualBruta_;
        }
        nomeFonte_.clear();
        fonteAtual_ = -1;
    }

    // Runs read before a later font table gave their font's name a second
    // entry did not note their entry, as they would read back: they do now.
    void numeraFontesTardias() {
        if (tardias_.isEmpty()) return;
        const auto numero = [&](const QTextCharFormat& f) {
            const QStringList fam = f.fontFamilies().toStringList();
            return fam.size() == 1 && !f.hasProperty(kNumeroFonte) ? tardias_.value(fam[0], -1) : -1;
        };
        struct Trecho { int de, ate, n; };
        QVector<Trecho> trechos;
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            if (const int n = numero(b.charFormat()); n >= 0) {
                QTextCharFormat m;
                m.setProperty(kNumeroFonte, n);
                QTextCursor(b).mergeBlockCharFormat(m);
            }
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (const int n = numero(it.fragment().charFormat()); n >= 0)
                    trechos.push_back({it.fragment().position(), it.fragment().position() + it.fragment().length(), n});
        }
        for (const Trecho& t : trechos) {
            QTextCursor c(&doc_);
            c.setPosition(t.de);
            c.setPosition(t.ate, QTextCursor::KeepAnchor);
            QTextCharFormat m;
            m.setProperty(kNumeroFonte, t.n);
            c.mergeCharFormat(m);
        }
    }

    // Runs that named no font, read before a font table named the default
    // one, show in it: the writer puts that table before them, and so does
    // any other reader.
    void nomeiaFontePadraoTardia() {
        const QString nome = nomes_.value(fontePadrao_);
        if (nome.isEmpty()) return;
        const auto nomeia = [&](QTextCharFormat& f) {
            if (!f.hasProperty(kSemFonte) || !f.stringProperty(kSemFonte).isEmpty()) return false;
            f.setFontFamilies({nome});
            if (deffLido_) f.clearProperty(kSemFonte);
            else f.setProperty(kSemFonte, nome);
            if (vezesDoNome_.value(nome) > 1) f.setProperty(kNumeroFonte, fontePadrao_);
            return true;
        };
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            QTextBlockFormat bf = b.blockFormat();
            QTextCharFormat fim = bf.property(kFimCaractere).value<QTextFormat>().toCharFormat();
            if (nomeia(fim)) {
                bf.setProperty(kFimCaractere, QVariant::fromValue<QTextFormat>(fim));
                QTextCursor(b).setBlockFormat(bf);
            }
            if (QTextCharFormat f = b.charFormat(); nomeia(f)) QTextCursor(b).setBlockCharFormat(f);
            struct Trecho { int de, ate; QTextCharFormat f; };
            QVector<Trecho> trechos;
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (QTextCharFormat f = it.fragment().charFormat(); nomeia(f))
                    trechos.push_back({it.fragment().position(), it.fragment().position() + it.fragment().length(), f});
            for (const Trecho& t : trechos) {
                QTextCursor c(&doc_);
                c.setPosition(t.de);
                c.setPosition(t.ate, QTextCursor::KeepAnchor);
                c.setCharFormat(t.f);
            }
        }
    }

    // What the writer needs to give back what this document held.
    void guardaDocumento() {
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            QTextBlockFormat bf = b.blockFormat();
            if (!bf.hasProperty(kCaractereDoVazio) && b.textList() && b.length() > 1) {
                // Qt draws a list number in its block's character format: in
                // the font and size of the item's text, on its baseline.
                const QTextCharFormat texto = b.begin().fragment().charFormat();
                QTextCharFormat numero;
                for (int p : {int(QTextFormat::FontFamilies), int(QTextFormat::FontPointSize), kNumeroFonte, kSemTamanho})
                    if (texto.hasProperty(p)) numero.setProperty(p, texto.property(p));
                QTextCursor(b).mergeBlockCharFormat(numero);
                continue;
            }
            if (!bf.hasProperty(kCaractereDoVazio)) {
                // A cell the document left without a paragraph holds the plain
                // characters, not the editor's: written so, it leaves the
                // next paragraph the words it came with.
                QTextCursor c(b);
                if (b.length() == 1 && c.currentTable() && !b.blockFormat().hasProperty(kParagrafoBruto))
                    c.mergeBlockCharFormat(formato(EstadoCaractere{}, {}));
                continue;
            }
            QTextCursor c(b);
            // Merged: a cell's first block character format is the cell's own format.
            if (b.length() == 1) c.mergeBlockCharFormat(bf.property(kCaractereDoVazio).value<QTextFormat>().toCharFormat());
            bf.clearProperty(kCaractereDoVazio);
            c.setBlockFormat(bf);
        }
        nomeiaFontePadraoTardia();
        numeraFontesTardias();
        QByteArray preambulo;
        if (inicioPreambulo_ >= 0 && fimPreambulo_ > inicioPreambulo_) {
            qsizetype de = inicioPreambulo_;
            // A table read inside another is cut with it.
            std::sort(cortes_.begin(), cortes_.end());
            for (const auto& [ini, fim] : cortes_) {
                if (ini >= fimPreambulo_) break;
                if (ini > de) JuntaSemOGrupo(preambulo, QByteArrayView(s_).sliced(de, ini - de));
                de = std::max(de, fim);
            }
            if (fimPreambulo_ > de) JuntaSemOGrupo(preambulo, QByteArrayView(s_).sliced(de, fimPreambulo_ - de));
        }
        // A preamble that ends inside a group (a damaged document) would
        // swallow what the writer puts after it.
        if (!GruposFechados(preambulo)) preambulo.clear();
        preambulo += doPreambuloNoTexto_;
        QByteArray aparado = preambulo.trimmed();
        // A space after a lone backslash is a control symbol, not a gap: cut,
        // the backslash would take the writer's line break for a \par.
        qsizetype barras = 0;
        while (barras < aparado.size() && aparado[aparado.size() - 1 - barras] == '\\') ++barras;
        if (barras % 2 == 1) aparado += ' ';
        doc_.setProperty(kPreambulo, aparado);
        doc_.setProperty(kCabecalho, cabecalho());
        QVariantMap fontes, nomes;
        for (auto it = nomes_.cbegin(); it != nomes_.cend(); ++it) {
            nomes.insert(QString::number(it.key()), it.value());
            const QByteArray bruto = fontesBrutas_.value(it.key());
            if (!bruto.isEmpty()) fontes.insert(QString::number(it.key()), bruto);
        }
        doc_.setProperty(kFontes, fontes);
        doc_.setProperty(kNomes, nomes);
        QVariantList cores;
        for (const QColor& c : cores_) cores << c;
        doc_.setProperty(kCores, cores);
        doc_.setProperty(kListas, listasBrutas_);
        doc_.setProperty(kSubstituicoes, substituicoesBrutas_);
        doc_.setProperty(kSubstituicoesAntes, substituicoesAntes_);
        if (substituicoesOpcionais_) doc_.setProperty(kSubstituicoesOpcionais, true);
        if (deffLido_) doc_.setProperty(kDeff, fontePadrao_);
        doc_.setProperty(kPagina, paginaDocumento_);
        if (preambuloFormata_)
            doc_.setProperty(kPreambuloFormata, QVariant::fromValue<QTextFormat>(formato(carDoPreambulo_, {})));
    }

    // The control words between "{\rtfN" and the first group or content
    // (languages, compatibility); nothing when anything else stands there.
    QByteArray cabecalho() const {
        qsizetype i = s_.indexOf("{\\rtf");
        if (i < 0) return {};
        qsizetype fim = inicioPreambulo_ >= 0 ? inicioPreambulo_ : s_.size();
        if (fimFixado_ && fimPreambulo_ >= 0) fim = std::min(fim, fimPreambulo_);
        // The whole first word, as the reader takes it ("\\rtftbl" is one).
        i = FimDoControle(s_, i + 1);
        QByteArray r;
        while (i < fim) {
            const char c = s_[i];
            // Control characters carry nothing: the reader skips them too.
            if (c == ' ' || (static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
                ++i;
                continue;
            }
            // Control characters and control symbols that say nothing are
            // passed over as the reader passes them, or the words after them
            // would be lost while the text is read in what they say.
            if (c == '\\' && i + 1 < fim && !std::isalpha(static_cast<unsigned char>(s_[i + 1])) &&
                !QByteArrayView("\\{}~_'\r\n").contains(s_[i + 1])) {
                i += 2;
                continue;
            }
            if (c != '\\' || i + 1 >= fim || !std::isalpha(static_cast<unsigned char>(s_[i + 1]))) return {};
            const qsizetype j = FimDoControle(s_, i);
            if (j > fim) return {};
            const QByteArray palavra = s_.mid(i, j - i).trimmed();
            qsizetype k = 1;
            while (k < palavra.size() && std::isalpha(static_cast<unsigned char>(palavra[k]))) ++k;
            const QByteArray nome = palavra.mid(1, k - 1);
            if (nome == "u") return {};
            if (nome == "bin") {  // its bytes are no text, as the reader reads them
                i = j;
                continue;
            }
            // The writer says the character set, code page, default font and \uc itself.
            // A font number here comes before the font table: the reader holds the
            // text in the font it shows, and other readers would take it for a font
            // of no name, written on before the text's own.
            if (nome != "ansi" && nome != "ansicpg" && nome != "deff" && nome != "mac" && nome != "pc" &&
                nome != "pca" && nome != "uc" && nome != "f")
                r += palavra;
            i = j;
        }
        return r;
    }


    // The texts around a level's number, from its \leveltext.
    struct TextoNivel {
        bool lido = false;
        QString antes, depois;
    };

    struct Lista {
        bool aberta = false;
        int id = -1;
        QVector<int> formatos;  // \levelnfc per level
        QVector<TextoNivel> textos;
        struct Recuos {
            std::optional<int> li, fi;  // \li and \fi per level, in twips
        };
        QVector<Recuos> recuos;
    };

    // "\'02\'00.;": the length, then the text, where the characters 0 to 8
    // stand for the numbers of the levels.
    void terminaTextoNivel() {
        lendoTextoNivel_ = false;
        if (lista_.formatos.isEmpty() || textoNivel_.isEmpty()) return;
        const QString corpo = textoNivel_.mid(1, textoNivel_[0].unicode());
        qsizetype primeiro = -1, ultimo = -1;
        for (qsizetype i = 0; i < corpo.size(); ++i)
            if (corpo[i].unicode() < 9) {
                if (primeiro < 0) primeiro = i;
                ultimo = i;
            }
        if (primeiro < 0) return;
        lista_.textos.resize(lista_.formatos.size());
        lista_.textos.last() = {true, corpo.left(primeiro), corpo.mid(ultimo + 1)};
    }

    const QByteArray& s_;
    QTextDocument& doc_;
    QTextCursor cur_;
    qsizetype pos_ = 0, inicioToken_ = 0;
    EstadoGrupo g_;
    QVector<EstadoGrupo> pilha_;
    QVector<qsizetype> inicios_;
    bool grupoNovo_ = false, estrela_ = false;
    int pular_ = 0;
    // Fonts, colours and code pages.
    QMap<int, QString> nomes_;
    QHash<QString, int> vezesDoNome_;
    QHash<QString, int> primeiraDoNome_;
    // Names a font table gave a second entry after runs of the first were read.
    QHash<QString, int> tardias_;
    bool formatou_ = false;
    QHash<int, QByteArray> fontesBrutas_;
    QHash<int, int> charsets_;
    bool deffLido_ = false;
    int fontePadrao_ = 0, fonteAtual_ = -1, fonteAtualBruta_ = -1, charsetAtual_ = 0;
    qsizetype profundidadeEntrada_ = 0;  // the depth of the group holding its \f
    bool entradaNomeou_ = false;    // the font table entry being read named its font
    bool entradaMultipla_ = false;  // ... and holds more than one \f
    QString nomeFonte_;
    QVector<QColor> cores_;
    std::array<int, 3> corAtual_{-1, -1, -1};
    int paginaDocumento_ = 1252, paginaBytes_ = 1252;
    QByteArray bytes_;
    qsizetype topoDosBytes_ = 0;  // the top-level token the first of them belongs to
    std::map<int, QStringDecoder> decodificadores_;
    // Text waiting for its run to end.
    QString textoPendente_;
    EstadoCaractere formatoPendente_;
    QByteArray campoPendente_;
    bool blocoPendente_ = false, conteudo_ = false, secaoAberta_ = false;
    // Lists.
    QHash<int, Lista> listas_;
    bool lendoTextoNivel_ = false;
    bool listasLidas_ = false;
    qsizetype profTextoNivel_ = 0;
    QString textoNivel_;
    QHash<int, int> lsParaLista_;
    int maxListId_ = 0, profListaAberta_ = -1;
    Lista lista_;
    // The old paragraph numbering: a list style, or none (0), or a paragraph
    // continuing an item; its level, and the texts before and after a number.
    static constexpr int kPnContinua = 1;
    static constexpr const char* kPnContinuaRtf = "{\\*\\pn\\pnlvlcont}";
    int pnEstilo_ = 0, pnEstiloParagrafo_ = 0, pnNivel_ = 0, pnNivelParagrafo_ = 0;
    QString pnPrefixo_, pnSufixo_;
    std::pair<QString, QString> pnTextoParagrafo_;
    QByteArray pnBrutoParagrafo_;  // the paragraph's \pn group
    // A \pn group read after "{\* ", for the paragraphs after this one.
    struct PnLido {
        int estilo, nivel;
        std::pair<QString, QString> texto;
        QByteArray bruto;
    };
    std::optional<PnLido> pnProximo_;
    bool pnDoProximo_ = false, brancoAposEstrela_ = false, pnInicioDito_ = false;
    std::optional<Recuos> recuosFixos_;  // the paragraph's, fixed by a "{\* " group read with its space
    // Merging a table's cells may take a list's last paragraph, and the list with it.
    QPointer<QTextList> listaPn_;
    std::map<std::pair<int, int>, QPointer<QTextList>> listasAbertas_;
    QByteArray listasBrutas_, substituicoesBrutas_, substituicoesAntes_;
    qsizetype fimBrancosEstrela_ = -1;  // where the white space after a \* ends
    bool substituicoesAposEstrela_ = false;
    bool grupoComumAposEstrela_ = false;
    bool substituicoesOpcionais_ = false;  // the override table came as {\*\listoverridetable
    // Tables.
    QTextTable* tabela_ = nullptr;
    int linhaTabela_ = 0, colunaTabela_ = 0;
    bool linhaFechada_ = false, celulaFechada_ = false;
    bool linhaAberta_ = false;  // a \trowd not yet guarded
    QByteArray linhaAtual_;      // its words so far
    qsizetype tamanhoLinha_ = 0;  // up to its last \cellx
    CelulaDefinida celulaNova_;   // the words of the cell whose \cellx comes next
    std::vector<CelulaDefinida> celulasNovas_;
    // The row being filled: its definition and cells (a row without its own
    // \trowd takes the last ones), where each cell goes in the table, and
    // which of them the text is in.
    QByteArray definicaoDaLinha_;
    std::vector<CelulaDefinida> celulasDaLinha_;
    QList<int> colunasDaLinha_;
    std::vector<bool> cobertas_;  // merged into another: their text joins its
    int celulaDaLinha_ = -1;
    bool linhaSemLugar_ = false;  // past the budget: its text joins the last cell
    // The table's column boundaries so far (twips, ascending); columns past
    // them came without one. Per row, its definition and its cells' columns.
    std::vector<int> bordas_;
    QVariantList definicoes_;
    std::vector<QList<int>> colunasDasLinhas_;
    qsizetype celulasRestantes_ = s_.size() / 8 + 64;
    // Pictures and kept groups.
    Figura figura_;
    int figuras_ = 0;
    QByteArray palavraGuardada_;
    bool cortouNoGuardado_ = false;  // a table read inside the group kept was cut from it
    QByteArray doPreambuloNoTexto_;  // the preamble's groups read after the text began
    // The preamble: from the first top-level group to the first content,
    // without the tables the writer rebuilds.
    qsizetype inicioPreambulo_ = -1, fimPreambulo_ = -1, fimTopo_ = 0;
    bool fimFixado_ = false;
    bool preambuloFormata_ = false;
    EstadoCaractere carDoPreambulo_;
    QVector<std::pair<qsizetype, qsizetype>> cortes_;
    // Character words at the top level since the last paragraph: 1, 2 with \plain.
    int palavrasNoBloco_ = 0;
    bool palavrasAteOPard_ = false;  // a paragraph before said some, none since said \pard
    EstadoCaractere inicioDoBloco_;  // the character state the paragraph began in

};

// ---------------------------------------------------------------- writing

void EscreveTexto(QByteArray& out, const QString& texto) {
    for (QChar ch : texto) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += "\\line ";
        } else if (u == 0xA0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
            // other control characters carry nothing
        } else {
            out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + '?';
        }
    }
}

// A length of the document (pixels of 96 dpi) as RTF writes it, in twips.
QByteArray twips(double px) { return QByteArray::number(std::lround(px * 15)); }

// Space before and after the paragraph and its line spacing.
QByteArray EspacamentoRtf(const QTextBlockFormat& bf) {
    QByteArray out;
    if (bf.topMargin() != 0) out += "\\sb" + twips(bf.topMargin());
    if (bf.bottomMargin() != 0) out += "\\sa" + twips(bf.bottomMargin());
    const double h = bf.lineHeight();
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
        if (h > 0) out += "\\sl-" + twips(h) + "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        if (h > 0) out += "\\sl" + twips(h) + "\\slmult0";
        break;
    case QTextBlockFormat::ProportionalHeight:
        if (h > 0 && h != 100) out += "\\sl" + QByteArray::number(std::lround(h * 2.4)) + "\\slmult1";
        break;
    default:
        break;
    }
    return out;
}

QByteArray AlinhamentoRtf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return "\\qc";
    if (a & Qt::AlignJustify) return "\\qj";
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) return "\\qr";
    return {};  // left, as a paragraph is unless it says otherwise
}

int NfcDoEstilo(QTextListFormat::Style s) {
    switch (s) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;
    }
}

class EscritorRtf {
public:
    explicit EscritorRtf(const QTextDocument& doc) : doc_(doc) {
        padrao_ = doc.defaultFont();
        const QVariantMap nomes = doc.property(kNomes).toMap();
        for (auto it = nomes.cbegin(); it != nomes.cend(); ++it) {
            const int n = std::clamp(it.key().toInt(), 0, kMaiorParametro);
            if (!numeroDaFonte_.contains(it.value().toString())) numeroDaFonte_.insert(it.value().toString(), n);
            nomeLido_.insert(n, it.value().toString());
            fontes_.Usa(n);
        }
        for (const QVariant& c : doc.property(kCores).toList()) cores_ << c.value<QColor>();
        if (cores_.isEmpty()) cores_ << QColor();  // the automatic colour comes first
        // A document read without \deff is written without one. The number
        // the reader shows as the default is never a new font's: text that
        // names no font would show in it.
        lido_ = doc.property(kNomes).isValid();
        if (doc.property(kDeff).isValid()) deff_ = doc.property(kDeff).toInt();
        else if (lido_) deff_ = 0;
        if (deff_ >= 0) fontes_.Usa(std::min(deff_, kMaiorParametro));
        // New lists continue after the numbers the document already uses.
        const QByteArray listas = doc.property(kListas).toByteArray();
        const QByteArray subst = doc.property(kSubstituicoes).toByteArray() + doc.property(kSubstituicoesAntes).toByteArray();
        UsaNumeros(listas_, listas, "\\listid");
        UsaNumeros(listas_, listas, "\\listtemplateid");
        UsaNumeros(lss_, subst, "\\ls");
    }

    QByteArray Escreve() {
        // The words the preamble leaves in force (a font, bold) hold where the body starts.
        const QVariant doPreambulo = doc_.property(kPreambuloFormata);
        emVigor_ = doPreambulo.isValid() ? formatoCaractere(doPreambulo.value<QTextFormat>().toCharFormat())
                                         : "\\plain" + PalavrasGuardadasDoPreambulo();
        // A font the preamble put in force before the font table is not
        // kept there: the body's first runs say their font themselves.
        if (FonteDasPalavras(doc_.property(kPreambulo).toByteArray()) < 0) emVigor_ = SemFonte(emVigor_);
        // The body first: it names the fonts, colours and lists the header lists.
        QByteArray corpo;
        escreveQuadro(corpo, doc_.rootFrame(), false);
        // The text itself goes as \\u; the groups kept as read keep their code page.
        const QVariant pagina = doc_.property(kPagina);
        QByteArray out = "{\\rtf1" + doc_.property(kCabecalho).toByteArray() + "\\ansi\\ansicpg" + QByteArray::number(pagina.isValid() ? pagina.toInt() : 1252) + palavraDeff() +
                         "\\uc1{\\fonttbl";
        const QVariantMap brutas = doc_.property(kFontes).toMap();
        // Every font the document had, also one named like another (kept
        // words may name it by its number), and the ones the editor added.
        QMap<int, QString> porNumero;
        const QVariantMap nomes = doc_.property(kNomes).toMap();
        for (auto it = nomes.cbegin(); it != nomes.cend(); ++it)
            porNumero.insert(std::clamp(it.key().toInt(), 0, kMaiorParametro), it.value().toString());
        for (auto it = numeroDaFonte_.cbegin(); it != numeroDaFonte_.cend(); ++it) porNumero.insert(it.value(), it.key());
        for (auto it = porNumero.cbegin(); it != porNumero.cend(); ++it) {
            const QByteArray bruta = brutas.value(QString::number(it.key())).toByteArray();
            if (!bruta.isEmpty()) {
                out += bruta;
                continue;
            }
            out += "{\\f" + QByteArray::number(it.key()) + "\\fnil\\fcharset0 ";
            EscreveTexto(out, it.value());
            out += ";}";
        }
        out += "}\r\n{\\colortbl";
        for (const QColor& c : cores_) {
            if (c.isValid())
                out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                       QByteArray::number(c.blue());
            out += ';';
        }
        out += "}\r\n";
        const QByteArray listas = doc_.property(kListas).toByteArray();
        if (!listas.isEmpty() || !novasListas_.isEmpty()) {
            const QByteArray tabela =
                doc_.property(kSubstituicoesOpcionais).toBool() ? "{\\*\\listoverridetable" : "{\\listoverridetable";
            const QByteArray antes = doc_.property(kSubstituicoesAntes).toByteArray();
            if (!antes.isEmpty()) out += tabela + antes + "}\r\n";
            out += "{\\*\\listtable" + listas + novasListas_ + "}\r\n";
            // An empty table after the overrides written before the list table
            // would give word processors a second, unused list style.
            const QByteArray depois = doc_.property(kSubstituicoes).toByteArray() + novasSubstituicoes_;
            if (antes.isEmpty() || !depois.isEmpty()) out += tabela + depois + "}\r\n";
        }
        const QByteArray preambulo = doc_.property(kPreambulo).toByteArray();
        // A preamble's own \uc would swallow the text after each \u.
        if (!preambulo.isEmpty()) out += preambulo + (UltimoUc(preambulo) != 1 ? "\\uc1\r\n" : "\r\n");
        out += corpo;
        out += "}";
        return out;
    }

private:
    // The kept character words (languages, scripts) the header and preamble
    // written as read leave in force where the body starts, as the reader
    // takes them: the body does not say them again.
    QByteArray PalavrasGuardadasDoPreambulo() const {
        const QByteArray cabecalho = doc_.property(kCabecalho).toByteArray();
        const QByteArray preambulo = doc_.property(kPreambulo).toByteArray();
        if (cabecalho.isEmpty() && preambulo.isEmpty()) return {};
        const QByteArray prova = "{\\rtf1" + cabecalho + ' ' + preambulo + "\r\nx}";
        QTextDocument doc;
        try {
            ValidaGrupos(prova);
            LeitorRtf(prova, doc).Le();
        } catch (const rtl::Exception&) {
            return {};
        }
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                return it.fragment().charFormat().property(kCaractereBruto).toByteArray();
        return {};
    }

    // The number of the last \uc in the text; 1 when there is none.
    static int UltimoUc(const QByteArray& s) {
        for (qsizetype i = s.lastIndexOf("\\uc"); i >= 0; i = i > 0 ? s.lastIndexOf("\\uc", i - 1) : -1) {
            qsizetype j = i + 3;
            if (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) continue;  // another word
            if (i > 0 && s[i - 1] == '\\') continue;  // "\\uc" is text
            return LeParametro(s, j);
        }
        return 1;
    }

    // Numbers the document holds, that no new entry may take.
    struct Numeros {
        QSet<int> usados;
        int proximo = 0;
        void Usa(int n) {
            usados.insert(n);
            proximo = std::max(proximo, n + 1);
        }
        // After the document's own numbers; past the largest a reader takes
        // (which every larger one reads as), the first one free from `menor`.
        int Livre(int menor) {
            int n = std::max(menor, proximo);
            if (n > kMaiorParametro) n = menor;
            while (usados.contains(n)) ++n;
            Usa(n);
            return n;
        }
    };

    static void UsaNumeros(Numeros& numeros, const QByteArray& s, const QByteArray& palavra) {
        for (qsizetype i = s.indexOf(palavra); i >= 0; i = s.indexOf(palavra, i + 1)) {
            qsizetype j = i + palavra.size();
            if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j]))) continue;
            numeros.Usa(LeParametro(s, j));
        }
    }

    QByteArray palavraDeff() {
        if (doc_.property(kDeff).isValid()) return "\\deff" + QByteArray::number(deff_);
        // Without \deff, text after \plain shows in the reader's own default.
        if (lido_) return {};
        return "\\deff" + QByteArray::number(fonte(padrao_.family()));
    }

    // A run read naming no font names none while it keeps the family it showed.
    QByteArray palavraDaFonte(const QTextCharFormat& f) {
        const QStringList fams = f.fontFamilies().toStringList();
        if (f.hasProperty(kSemFonte) && f.stringProperty(kSemFonte) == fams.value(0)) return {};
        return "\\f" + QByteArray::number(fonte(f));
    }

    int fonte(const QString& familia) {
        auto it = numeroDaFonte_.constFind(familia);
        if (it != numeroDaFonte_.cend()) return *it;
        const int n = fontes_.Livre(0);
        numeroDaFonte_.insert(familia, n);
        return n;
    }

    // The entry a run was read with while it keeps that entry's name;
    // otherwise the first one of its name.
    int fonte(const QTextCharFormat& f) {
        const QString fam = familia(f);
        if (f.hasProperty(kNumeroFonte)) {
            const int n = std::clamp(f.intProperty(kNumeroFonte), 0, kMaiorParametro);
            if (nomeLido_.value(n) == fam) return n;
        }
        return fonte(fam);
    }

    int cor(const QColor& c) {
        for (int i = 1; i < cores_.size(); ++i)
            if (cores_[i].isValid() && cores_[i].rgb() == c.rgb()) return i;
        cores_ << c;
        return cores_.size() - 1;
    }

    // A size never said is the default one: readers differ on which.
    QByteArray palavraDoTamanho(const QTextCharFormat& f) const {
        const int meios = static_cast<int>(std::lround(pontos(f) * 2));
        if (meios == 24 && f.boolProperty(kSemTamanho)) return {};
        return "\\fs" + QByteArray::number(meios);
    }

    QString familia(const QTextCharFormat& f) const {
        const QStringList fams = f.fontFamilies().toStringList();
        return fams.isEmpty() || fams.first().isEmpty() ? padrao_.family() : fams.first();
    }

    double pontos(const QTextCharFormat& f) const {
        const double p = f.fontPointSize();
        return p > 0 ? p : (padrao_.pointSizeF() > 0 ? padrao_.pointSizeF() : 10.0);
    }

    QByteArray formatoCaractere(const QTextCharFormat& f) {
        QByteArray out = "\\plain" + palavraDaFonte(f) + palavraDoTamanho(f);
        if (f.fontWeight() >= QFont::DemiBold) out += "\\b";
        if (f.fontItalic()) out += "\\i";
        if (f.underlineStyle() != QTextCharFormat::NoUnderline) {
            const QByteArray lido = f.property(kSublinhado).toByteArray();
            out += "\\" + (lido.isEmpty() ? PalavraDoSublinhado(f.underlineStyle()) : lido);
        }
        if (f.fontStrikeOut()) out += f.boolProperty(kRiscoDuplo) ? "\\striked1" : "\\strike";
        if (f.fontCapitalization() == QFont::AllUppercase) out += "\\caps";
        else if (f.fontCapitalization() == QFont::SmallCaps) out += "\\scaps";
        if (f.hasProperty(QTextFormat::FontLetterSpacing) && f.fontLetterSpacingType() == QFont::AbsoluteSpacing) {
            const long tw = std::lround(f.fontLetterSpacing() * 15);
            if (tw != 0) out += "\\expnd" + QByteArray::number(qlonglong(tw / 5)) + "\\expndtw" + QByteArray::number(qlonglong(tw));
        }
        if (f.hasProperty(QTextFormat::TextOutline) && f.textOutline().style() != Qt::NoPen) out += "\\outl";
        if (f.boolProperty(kSombra)) out += "\\shad";
        if (f.boolProperty(kVazioOculto)) out += "\\v";
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            out += (f.intProperty(kFundo) == 'c' ? "\\chcbpat" : "\\highlight") +
                   QByteArray::number(cor(f.background().color()));
        const QByteArray distancia = f.property(kPalavraVertical).toByteArray();
        const bool acima = f.verticalAlignment() == QTextCharFormat::AlignSuperScript,
                   abaixo = f.verticalAlignment() == QTextCharFormat::AlignSubScript;
        if ((acima && distancia.startsWith("\\up")) || (abaixo && distancia.startsWith("\\dn"))) out += distancia;
        else if (acima) out += "\\super";
        else if (abaixo) out += "\\sub";
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(cor(f.foreground().color()));
        else if (f.boolProperty(kCorAutomatica)) out += "\\cf0";
        out += f.property(kCaractereBruto).toByteArray();
        return out;
    }

    // A list item's first-line and left indents in twips: as it was read, a
    // new list's own otherwise.
    std::pair<int, int> RecuosDoItem(const QTextBlock& b) const {
        const QTextBlockFormat bf = b.blockFormat();
        const QTextList* lista = b.textList();
        const bool lido = bf.hasProperty(QTextFormat::BlockLeftMargin) || bf.hasProperty(kFi);
        if (!lido) return {-360, 720 * std::clamp(lista->format().indent(), 1, 9)};
        return {bf.hasProperty(kFi) ? bf.intProperty(kFi) : 0,
                static_cast<int>(std::lround((lista->format().indent() * doc_.indentWidth() + bf.leftMargin()) * 15))};
    }

    // The \ls of a list, a new definition for a list the document did not have.
    // The levels of a new list take the indents of its first item (`fi`,
    // `li` at level `nivelItem`), which readers may prefer to the item's own.
    int ls(QTextList* lista, int fi, int li, int nivelItem) {
        auto it = lsDaLista_.constFind(lista);
        if (it != lsDaLista_.cend()) return *it;
        int n = lista->format().property(kLs).toInt();
        if (n <= 0) {
            // An item of a level past the list's takes the first level's
            // indents it did not say when read back: that level gets them.
            bool fiTomado = false, liTomado = false;
            for (int i = 0; nivelItem == 0 && i < lista->count(); ++i) {
                const QTextBlockFormat f = lista->item(i).blockFormat();
                if (!f.hasProperty(kNivelLido)) continue;
                const auto [fiItem, liItem] = RecuosDoItem(lista->item(i));
                const int ditos = f.intProperty(kDitos);
                if (!fiTomado && !(ditos & kDitoFi)) {
                    fi = fiItem;
                    fiTomado = true;
                }
                if (!liTomado && !(ditos & kDitoLi)) {
                    li = liItem;
                    liTomado = true;
                }
            }
            n = lss_.Livre(1);
            const int id = listas_.Livre(1);
            const QTextListFormat lf = lista->format();
            const int nfc = NfcDoEstilo(lf.style());
            // The level text: its length, the texts around the number and where the number goes.
            const QString prefixo = lf.numberPrefix();
            const QString sufixo = lf.hasProperty(QTextFormat::ListNumberSuffix) ? lf.numberSuffix() : QString(".");
            const auto hex = [](qsizetype v) { return QByteArray::number(v, 16).rightJustified(2, '0'); };
            QByteArray antes, depois;
            EscreveTexto(antes, prefixo);
            EscreveTexto(depois, sufixo);
            const QByteArray tamanho = hex(prefixo.size() + 1 + sufixo.size()), posicao = hex(prefixo.size() + 1);
            novasListas_ += "{\\list\\listtemplateid" + QByteArray::number(id);
            for (int nivel = 0; nivel < 9; ++nivel) {
                novasListas_ += "{\\listlevel\\levelnfc" + QByteArray::number(nfc) +
                                "\\leveljc0\\levelstartat1\\levelfollow0";
                novasListas_ += nfc == 23 ? QByteArray("{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}")
                                          : "{\\leveltext\\'" + tamanho + antes + "\\'" +
                                                QByteArray::number(nivel, 16).rightJustified(2, '0') + depois +
                                                ";}{\\levelnumbers\\'" + posicao + ";}";
                novasListas_ += "\\fi" + QByteArray::number(fi) + "\\li" +
                                QByteArray::number(std::max(0, li + 720 * (nivel - nivelItem))) + "}";
            }
            novasListas_ += "\\listid" + QByteArray::number(id) + "}";
            novasSubstituicoes_ += "{\\listoverride\\listid" + QByteArray::number(id) + "\\listoverridecount0\\ls" +
                                   QByteArray::number(n) + "}";
        }
        lsDaLista_.insert(lista, n);
        return n;
    }

    // A list item's mark for readers that know no list numbering: a bullet, or its number.
    static QByteArray MarcaDoItem(const QTextBlock& b) {
        QTextList* lista = b.textList();
        if (lista->format().style() > QTextListFormat::ListDecimal) return "\\u8226 ?";
        QByteArray marca;
        EscreveTexto(marca, lista->itemText(b));
        return marca;
    }

    // `continua`: the paragraph follows a break inside one paragraph's
    // formatting, as "one\sect two" came, and says none of its own.
    void escreveBloco(QByteArray& out, const QTextBlock& b, bool naTabela, bool continua = false) {
        const QTextBlockFormat bf = b.blockFormat();
        if (continua) {
            // Words right after a \sect are the section's: an empty group ends it first.
            if (bf.intProperty(kFormatoProprio) > 0) out += "{}";
            escreveTexto(out, b);
            return;
        }
        // The next item of an old numbering goes on in the paragraph words of
        // the one before, as word processors write it: each item that says
        // its numbering again starts another list for some readers.
        const QTextList* lista = b.textList();
        // Not after an empty item: its character words would be said again
        // for this one's end.
        if (lista && !naTabela && lista->format().hasProperty(kPn) && b.previous().textList() == lista &&
            b.previous().blockFormat() == bf && b.previous().length() > 1 && !bf.hasProperty(kFimBloco) &&
            !(bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) &&
            QTextCursor(b.previous()).currentFrame() == QTextCursor(b).currentFrame()) {
            out += "{\\pntext\\plain " + MarcaDoItem(b) + "\\tab}";
            escreveTexto(out, b);
            return;
        }
        out += "\\pard";
        if (naTabela) out += "\\intbl";
        const int ditos = bf.intProperty(kDitos);
        const QByteArray alinhamento = AlinhamentoRtf(bf.alignment());
        out += alinhamento.isEmpty() && (ditos & kDitoAlinhamento) ? QByteArray("\\ql") : alinhamento;
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out += "\\pagebb";
        out += bf.property(kParagrafoBruto).toByteArray();
        if (bf.rightMargin() != 0 || (ditos & kDitoRi)) out += "\\ri" + twips(bf.rightMargin());
        out += EspacamentoRtf(bf);
        if (QTextList* lista = b.textList()) {
            const int nivel = std::clamp(lista->format().indent() - 1, 0, 8);
            const auto [fi, li] = RecuosDoItem(b);
            const QByteArray pn = lista->format().property(kPn).toByteArray();
            if (!pn.isEmpty()) {
                // An old numbering stays one.
                out += "{\\pntext\\plain " + MarcaDoItem(b) + "\\tab}" + pn;
                // None said, none written: \pard gave them.
                if (fi || li) out += "\\fi" + QByteArray::number(fi) + "\\li" + QByteArray::number(li);
            } else {
                // A level past the list's is written as read while the item stays on the first.
                const bool comoLido = bf.hasProperty(kNivelLido) && nivel == 0;
                out += "\\ls" + QByteArray::number(ls(lista, fi, li, nivel)) + "\\ilvl" +
                       QByteArray::number(comoLido ? bf.intProperty(kNivelLido) : nivel);
                const bool fiDoNivel = bf.hasProperty(kFiDoNivel) && bf.intProperty(kFiDoNivel) == fi;
                const bool liDoNivel = bf.hasProperty(kLiDoNivel) && bf.intProperty(kLiDoNivel) == li;
                if (!fiDoNivel && (!comoLido || (ditos & kDitoFi))) out += "\\fi" + QByteArray::number(fi);
                if (!liDoNivel && (!comoLido || (ditos & kDitoLi))) out += "\\li" + QByteArray::number(li);
                out += "{\\listtext\\plain " + MarcaDoItem(b) + "\\tab}";
            }
        } else {
            if (bf.leftMargin() != 0 || (ditos & kDitoLi)) out += "\\li" + twips(bf.leftMargin());
            if (bf.textIndent() != 0 || (ditos & kDitoFi)) out += "\\fi" + twips(bf.textIndent());
        }
        escreveTexto(out, b);
    }

    // A paragraph that went on in the character words of the one before
    // says none again where its first text looks the same: readers give a
    // paragraph's end mark only what it set itself.
    void escreveTexto(QByteArray& out, const QTextBlock& b) {
        bool vazio = true;
        const QTextBlockFormat bf = b.blockFormat();
        if (bf.intProperty(kFormatoProprio) > 0 && bf.hasProperty(kFimCaractere)) {
            // The words the paragraph said at its start: only what changes
            // from those in force, as the document came.
            const QByteArray fim = formatoCaractere(bf.property(kFimCaractere).value<QTextFormat>().toCharFormat());
            out += bf.intProperty(kFormatoProprio) == 2 ? fim : MudancaDePalavras(emVigor_, fim);
            emVigor_ = fim;
        }
        bool proprio = bf.intProperty(kFormatoProprio) > 0 && !bf.hasProperty(kFimCaractere);
        QByteArray campo;  // the field whose result is being written
        QByteArray foraDoCampo;  // the character words in force outside it
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const QByteArray estaCampo = f.property(kCampo).toByteArray();
            if (estaCampo != campo) {
                if (!campo.isEmpty()) {
                    out += "}}";
                    emVigor_ = foraDoCampo;
                }
                if (!estaCampo.isEmpty()) {
                    out += "{\\field" + estaCampo + "{\\fldrslt ";
                    foraDoCampo = emVigor_;
                }
                campo = estaCampo;
            }
            vazio = false;
            if (f.hasProperty(kBruto) || f.isImageFormat() || f.objectType() == kObjetoGuardado) {
                // Text typed next to an object takes its format: only the
                // object's own characters stand for it, the rest is text.
                const QString texto = frag.text();
                qsizetype de = 0;
                for (qsizetype i = 0; i <= texto.size(); ++i) {
                    if (i < texto.size() && texto[i] != QChar::ObjectReplacementCharacter) continue;
                    if (i > de) escreveCorrida(out, FormatoDeTexto(f), texto.mid(de, i - de), proprio);
                    if (i < texto.size()) escreveObjeto(out, f);
                    de = i + 1;
                }
                continue;
            }
            escreveCorrida(out, f, frag.text(), proprio);
        }
        if (!campo.isEmpty()) {
            out += "}}";
            emVigor_ = foraDoCampo;
        }
        if (vazio) {
            // An empty paragraph is written in its block's character format,
            // with the words a run of it would say; they are in force after it.
            emVigor_ = formatoCaractere(b.charFormat());
            out += emVigor_ + ' ';
        }
    }

    // The paragraph's own words stand at its start; a run that differs
    // from them goes in a group of its own.
    void escreveCorrida(QByteArray& out, const QTextCharFormat& f, const QString& texto, bool& proprio) {
        const QByteArray palavras = formatoCaractere(FormatoDoDigitado(f));
        const auto escreve = [&] {
            if (!f.boolProperty(kEspacoApartado)) return EscreveTexto(out, texto);
            for (const QChar ch : texto) {
                if (ch == QLatin1Char(' ')) out += "\\u32?";
                else EscreveTexto(out, QString(ch));
            }
        };
        if (proprio) {
            out += palavras + ' ';
            emVigor_ = palavras;
        }
        proprio = false;
        if (palavras == emVigor_) {
            TerminaPalavra(out);
            escreve();
            // A paragraph ending raised or lowered is split there by some readers.
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript ||
                f.verticalAlignment() == QTextCharFormat::AlignSubScript) {
                out += "\\nosupersub ";
                emVigor_.clear();
            }
        } else {
            out += '{' + MudancaDePalavras(emVigor_, palavras) + ' ';
            escreve();
            out += '}';
        }
    }

    // An object's format without the object: the format of text beside it.
    static QTextCharFormat FormatoDeTexto(QTextCharFormat f) {
        for (int p : {kBruto, kOculto, int(QTextFormat::ObjectType), int(QTextFormat::ImageName),
                      int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality),
                      int(QTextFormat::ImageAltText), int(QTextFormat::ImageTitle)})
            f.clearProperty(p);
        return f;
    }

    void escreveObjeto(QByteArray& out, const QTextCharFormat& f) {
        if (f.hasProperty(kOculto)) {
            QTextCharFormat visivel = f;
            visivel.setObjectType(QTextFormat::NoObject);
            out += '{' + formatoCaractere(visivel) + "\\v ";
            EscreveTexto(out, f.stringProperty(kOculto));
            out += '}';
            return;
        }
        const QByteArray bruto = f.property(kBruto).toByteArray();
        if (!bruto.isEmpty()) {
            out += bruto;
            return;
        }
        if (!f.isImageFormat()) return;
        // A picture put in by the user: as PNG.
        const QTextImageFormat img = f.toImageFormat();
        const QImage imagem = doc_.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
        if (imagem.isNull()) return;
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        imagem.save(&buf, "PNG");
        const double largura = img.width() > 0 ? img.width() : imagem.width();
        const double altura = img.height() > 0 ? img.height() : imagem.height();
        out += "{\\pict\\pngblip\\picw" + QByteArray::number(imagem.width()) + "\\pich" +
               QByteArray::number(imagem.height()) + "\\picwgoal" + QByteArray::number(qRound(largura * 15)) +
               "\\pichgoal" + QByteArray::number(qRound(altura * 15)) + "\r\n" + png.toHex() + "}";
    }

    // The break that ended a paragraph, where it was not a plain one.
    static QByteArray FimDoBloco(const QTextBlockFormat& bf) {
        if (bf.hasProperty(kFimBloco)) return bf.property(kFimBloco).toByteArray() + "\r\n";
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) return "\\page\r\n";
        return "\\par\r\n";
    }

    // Each row with its definition as read where every row still has the
    // cells it was read with; otherwise with one made from the cells it shows.
    void escreveTabela(QByteArray& out, QTextTable* t) {
        const QTextTableFormat tf = t->format();
        const QVariantList linhas = tf.property(kLinhas).toList();
        const QVariantList colunasDasLinhas = tf.property(kColunasDasLinhas).toList();
        const QVariantList bordasLidas = tf.property(kBordas).toList();
        // Columns that came with no boundary (cells past a row's definition)
        // are only read again where each row says them.
        const bool comoLida = linhas.size() == t->rows() && colunasDasLinhas.size() == t->rows() &&
                              bordasLidas.size() == t->columns();
        // A boundary for each column: the ones read, then an even share of 6.25 in.
        const auto borda = [&](int c) {
            if (c < bordasLidas.size()) return bordasLidas[c].toInt();
            return (bordasLidas.isEmpty() ? 0 : bordasLidas.last().toInt()) +
                   (c + 1 - int(bordasLidas.size())) * 9000 / t->columns();
        };
        // The cells of each row as its definition read gives them; a merged one is empty.
        // Where one row has lost the cells it was read with, every row is
        // written from the cells it shows: the rows kept as read would
        // otherwise be laid over other columns than they were read with.
        std::vector<std::vector<QTextTableCell>> celulasLidas(size_t(t->rows()));
        bool todasLidas = comoLida;
        for (int r = 0; todasLidas && r < t->rows(); ++r) {
            const QByteArray def = linhas[r].toByteArray();
            const QList<int> colunas = colunasDasLinhas[r].value<QList<int>>();
            std::vector<QTextTableCell>& celulas = celulasLidas[size_t(r)];
            QSet<int> escritas;
            bool lida = !def.isEmpty() && colunas.size() == def.count("\\cellx");
            for (qsizetype i = 0; lida && i < colunas.size(); ++i) {
                const int c = colunas[i];
                if (c < 0 || c >= t->columns()) {
                    lida = false;
                    break;
                }
                const QTextTableCell cel = t->cellAt(r, c);
                const bool propria = cel.row() == r && cel.column() == c && !escritas.contains(cel.firstPosition());
                if (propria) escritas.insert(cel.firstPosition());
                celulas.push_back(propria ? cel : QTextTableCell());
            }
            // Every cell of the row that holds text, or a paragraph of its own
            // (an empty list item), is written.
            for (int c = 0; lida && c < t->columns(); ++c) {
                const QTextTableCell cel = t->cellAt(r, c);
                if (cel.row() != r || cel.column() != c || escritas.contains(cel.firstPosition())) continue;
                QTextBlockFormat bf = cel.firstCursorPosition().block().blockFormat();
                if (bf.alignment() == Qt::AlignLeft) bf.clearProperty(QTextFormat::BlockAlignment);
                lida = cel.firstPosition() == cel.lastPosition() && bf.properties().isEmpty();
            }
            todasLidas = lida;
        }
        for (int r = 0; r < t->rows(); ++r) {
            std::vector<QTextTableCell> celulas;
            if (todasLidas) {
                out += linhas[r].toByteArray();
                celulas = celulasLidas[size_t(r)];
            } else {
                // Every column's boundary, a cell spanning several merged across
                // them, so that the table reads back with all its columns.
                out += "\\trowd\\trgaph108";
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cel = t->cellAt(r, c);
                    if (cel.columnSpan() > 1) out += cel.column() == c ? "\\clmgf" : "\\clmrg";
                    if (cel.row() < r) out += "\\clvmrg";
                    else if (cel.rowSpan() > 1) out += "\\clvmgf";
                    out += "\\cellx" + QByteArray::number(borda(c));
                    celulas.push_back(cel.row() == r && cel.column() == c ? cel : QTextTableCell());
                }
            }
            out += "\r\n";
            for (const QTextTableCell& cel : celulas) {
                if (!cel.isValid()) {
                    out += "\\pard\\intbl\\cell\r\n";
                    continue;
                }
                QTextBlock anterior;
                for (QTextFrame::iterator it = cel.begin(); !it.atEnd(); ++it) {
                    const QTextBlock b = it.currentBlock();
                    if (!b.isValid()) continue;  // a table inside a cell is not ours to write
                    if (anterior.isValid()) out += FimDoBloco(anterior.blockFormat());
                    anterior = b;
                    escreveBloco(out, b, true);
                }
                out += "\\cell\r\n";
            }
            out += "\\row\r\n";
        }
    }

    void escreveQuadro(QByteArray& out, QTextFrame* quadro, bool naTabela) {
        QTextFrame::iterator it = quadro->begin();
        bool depoisDeTabela = false;
        QTextBlockFormat quebrado;  // the format of a paragraph a break ended
        bool depoisDeQuebra = false;
        while (!it.atEnd()) {
            if (QTextFrame* f = it.currentFrame()) {
                if (auto* t = qobject_cast<QTextTable*>(f)) escreveTabela(out, t);
                else escreveQuadro(out, f, naTabela);
                depoisDeTabela = true;
                depoisDeQuebra = false;  // the paragraph after it starts anew
                ++it;
                continue;
            }
            const QTextBlock b = it.currentBlock();
            ++it;
            const bool ultimo = it.atEnd();
            // Qt keeps an empty paragraph before a table that opens the
            // document and after one that closes it; RTF has neither.
            if (b.text().isEmpty() && !b.textList()) {
                // One a break ended is the document's own, and so is one
                // that ended with paragraph words or a format of its own.
                QTextBlockFormat antes = b.blockFormat();
                antes.clearProperty(kAntesTabela);
                if (antes.alignment() == Qt::AlignLeft) antes.clearProperty(QTextFormat::BlockAlignment);
                if (b.blockFormat().boolProperty(kAntesTabela) && antes.properties().isEmpty() && !it.atEnd() &&
                    it.currentFrame())
                    continue;
                if (ultimo && depoisDeTabela && antes.properties().isEmpty()) continue;
            }
            const QTextBlockFormat bf = b.blockFormat();
            // A break right after a table ends no paragraph of its own.
            // After a break, a paragraph formatted alike goes on without its own words.
            QTextBlockFormat semQuebra = bf;
            semQuebra.clearProperty(kFimBloco);
            semQuebra.clearProperty(kFormatoProprio);
            semQuebra.clearProperty(kFimCaractere);
            semQuebra.clearProperty(QTextFormat::PageBreakPolicy);
            if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                semQuebra.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // A paragraph a table cut short was never given its alignment: left, as it shows.
            if (!semQuebra.hasProperty(QTextFormat::BlockAlignment)) semQuebra.setAlignment(Qt::AlignLeft);
            // One whose character words were a change came after a \pard:
            // gone on without one, readers give its end mark the words of the
            // paragraph before as well.
            const bool continua = depoisDeQuebra && !naTabela && !b.textList() && semQuebra == quebrado &&
                                  bf.intProperty(kFormatoProprio) != 1;
            // An empty one a second break ended right after a table says only
            // \pard, unless it is a list item or has paragraph words of its own.
            QTextBlockFormat proprio = semQuebra;
            if (proprio.alignment() == Qt::AlignLeft) proprio.clearProperty(QTextFormat::BlockAlignment);
            if (depoisDeTabela && b.text().isEmpty() && bf.hasProperty(kFimBloco) && !b.textList() &&
                proprio.properties().isEmpty())
                out += "\\pard";
            else escreveBloco(out, b, naTabela, continua);
            depoisDeTabela = false;
            depoisDeQuebra = bf.hasProperty(kFimBloco) || (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter);
            quebrado = semQuebra;
            out += FimDoBloco(bf);
            // Readers drop an empty raised or lowered paragraph whose words
            // last past its end.
            const auto vertical = b.charFormat().verticalAlignment();
            if (b.length() == 1 && out.endsWith("\\par\r\n") &&
                (vertical == QTextCharFormat::AlignSuperScript || vertical == QTextCharFormat::AlignSubScript)) {
                out += "\\nosupersub ";
                emVigor_.clear();
            }
        }
    }

    // The character words without their \f.
    static QByteArray SemFonte(QByteArray s) {
        for (qsizetype i = s.indexOf("\\f"); i >= 0; i = s.indexOf("\\f", i)) {
            qsizetype j = i + 2;
            if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j]))) {
                i = j;
                continue;
            }
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            if (j < s.size() && s[j] == ' ') ++j;
            s.remove(i, j - i);
        }
        return s;
    }

    // The number of the \f among character words, -1 if none.
    static int FonteDasPalavras(const QByteArray& s) {
        for (qsizetype i = s.indexOf("\\f"); i >= 0; i = s.indexOf("\\f", i + 1)) {
            qsizetype j = i + 2;
            if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) return LeParametro(s, j);
        }
        return -1;
    }

    // The words that turn the character words `de` into `para`: those that
    // change, with the word that ends each one `para` lacks; all of `para`
    // after \plain where a word cannot be ended so.
    static QByteArray MudancaDePalavras(const QByteArray& de, const QByteArray& para) {
        const auto palavras = [](const QByteArray& s) {
            QList<QByteArray> r;
            for (const QByteArray& p : s.split('\\'))
                if (!p.isEmpty() && p != "plain") r << p;
            return r;
        };
        const auto nome = [](const QByteArray& p) {
            qsizetype i = 0;
            while (i < p.size() && std::isalpha(static_cast<unsigned char>(p[i]))) ++i;
            return p.left(i);
        };
        static const QHash<QByteArray, QByteArray> fim{
            {"b", "b0"}, {"i", "i0"}, {"strike", "strike0"}, {"caps", "caps0"}, {"scaps", "scaps0"},
            {"outl", "outl0"}, {"shad", "shad0"}, {"v", "v0"}, {"highlight", "highlight0"}, {"chcbpat", "chcbpat0"},
            {"cf", "cf0"}, {"super", "nosupersub"}, {"sub", "nosupersub"}, {"expnd", "expnd0"}, {"expndtw", "expndtw0"},
            {"up", "up0"}, {"dn", "dn0"}, {"striked", "striked0"}};
        // The editor's own words; the others were kept as read.
        const auto doEditor = [&](const QByteArray& n) {
            return fim.contains(n) || (n.startsWith("ul") && n != "ulc") || n == "f" || n == "fs";
        };
        const QList<QByteArray> a = palavras(de), b = palavras(para);
        if (de.isEmpty()) return para;
        QByteArray r;
        const auto guardadas = [&](const QList<QByteArray>& l) {
            QList<QByteArray> g;
            for (const QByteArray& p : l)
                if (!doEditor(nome(p))) g << p;
            return g;
        };
        // Kept words may be added after those in force, never taken away.
        const QList<QByteArray> ga = guardadas(a), gb = guardadas(b);
        if (gb.mid(0, ga.size()) != ga) return para;
        for (const QByteArray& p : a) {
            if (b.contains(p)) continue;
            // \cf0 ends a colour, but says the automatic one: only \plain ends that.
            if (p == "cf0") return para;
            const QByteArray n = nome(p);
            const bool trocada = std::any_of(b.cbegin(), b.cend(), [&](const QByteArray& q) { return nome(q) == n; });
            if (trocada && n != "super" && n != "sub") continue;
            if (fim.contains(n)) r += "\\" + fim.value(n);
            else if (doEditor(n) && n.startsWith("ul")) r += "\\ulnone";
            else return para;  // a font or size cannot end but by \plain
        }
        for (const QByteArray& p : b)
            if (!a.contains(p) && doEditor(nome(p))) r += "\\" + p;
        for (qsizetype i = ga.size(); i < gb.size(); ++i) r += "\\" + gb[i];
        return r;
    }

    // A control word that ends `out` ends before text that follows.
    static void TerminaPalavra(QByteArray& out) {
        qsizetype i = out.size();
        while (i > 0 && (std::isalnum(static_cast<unsigned char>(out[i - 1])) || out[i - 1] == '-')) --i;
        if (i > 0 && i < out.size() && out[i - 1] == '\\' && std::isalpha(static_cast<unsigned char>(out[i])) &&
            (i < 2 || out[i - 2] != '\\'))
            out += ' ';
    }

    const QTextDocument& doc_;
    QByteArray emVigor_ = "\\plain";  // the character words in force where the text goes on; empty: unknown
    QFont padrao_;
    QHash<QString, int> numeroDaFonte_;
    QHash<int, QString> nomeLido_;  // the document's own font numbers
    Numeros fontes_, listas_, lss_;
    int deff_ = -1;
    bool lido_ = false;  // read from RTF
    QVector<QColor> cores_;
    QHash<QTextList*, int> lsDaLista_;
    QByteArray novasListas_, novasSubstituicoes_;
};

}  // namespace

QTextCharFormat FormatoDoDigitado(QTextCharFormat f) {
    f.clearProperty(kVazioOculto);
    f.clearProperty(kEspacoApartado);
    return f;
}

bool PareceRtf(const QByteArray& dados) {
    qsizetype i = 0;
    while (i < dados.size() && (dados[i] == ' ' || dados[i] == '\r' || dados[i] == '\n' || dados[i] == '\t')) ++i;
    return dados.mid(i, 5) == "{\\rtf";
}

namespace {

// Qt wraps a word longer than a line only after looking for its end on every
// line, so a paragraph holding one takes time growing with its square. A
// word that no line can hold (thousands of characters without a break) makes
// the document wrap anywhere.
constexpr int kPalavraLonga = 4000;

QTextOption::WrapMode QuebraDoTexto(const QString& texto) {
    QTextBoundaryFinder quebras(QTextBoundaryFinder::Line, texto);
    qsizetype anterior = 0;
    for (qsizetype p = quebras.toNextBoundary(); p >= 0; p = quebras.toNextBoundary()) {
        if (p - anterior > kPalavraLonga) return QTextOption::WrapAnywhere;
        anterior = p;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// Replaces the document's content by what `monta` builds, laid out once at
// the end: a window showing the document lays it out again on every change,
// the whole table around it for a change in a cell. Only a page of no size
// stops that: an undefined one (QSizeF()) still lays out.
void CarregaDocumento(QTextDocument& doc, const std::function<void()>& monta) {
    const bool desfazer = doc.isUndoRedoEnabled();
    const QSizeF pagina = doc.pageSize();
    doc.setUndoRedoEnabled(false);
    doc.setPageSize(QSizeF(0, 0));
    doc.clear();
    try {
        monta();
    } catch (...) {
        doc.setPageSize(pagina);
        doc.setUndoRedoEnabled(desfazer);
        throw;
    }
    QTextOption opcao = doc.defaultTextOption();
    opcao.setWrapMode(QuebraDoTexto(doc.toPlainText()));
    doc.setDefaultTextOption(opcao);
    doc.setPageSize(pagina);
    doc.setUndoRedoEnabled(desfazer);
}

}  // namespace

void RtfParaDocumento(const QByteArray& rtf, QTextDocument& doc) {
    ValidaGrupos(rtf);
    CarregaDocumento(doc, [&] {
        EsqueceRtfGuardado(doc);
        LeitorRtf leitor(rtf, doc);
        leitor.Le();
    });
}

namespace {

// Two formats say the same when their properties do, but for the object
// that ties a block to its list or a cell to its table.
bool MesmoFormato(const QTextFormat& a, const QTextFormat& b) {
    if (a.type() != b.type()) return false;
    QMap<int, QVariant> pa = a.properties(), pb = b.properties();
    pa.remove(QTextFormat::ObjectIndex);
    pb.remove(QTextFormat::ObjectIndex);
    if (pa.size() != pb.size()) return false;
    for (auto ia = pa.cbegin(), ib = pb.cbegin(); ia != pa.cend(); ++ia, ++ib) {
        if (ia.key() != ib.key()) return false;
        const QVariant &va = ia.value(), &vb = ib.value();
        // A format held in a format (what a block ends with) compares the same way.
        if (va.metaType() == QMetaType::fromType<QTextFormat>() && vb.metaType() == va.metaType()) {
            if (!MesmoFormato(va.value<QTextFormat>(), vb.value<QTextFormat>())) return false;
        } else if (va != vb) {
            return false;
        }
    }
    return true;
}

bool MesmoQuadro(QTextFrame* a, QTextFrame* b) {
    if (a->firstPosition() != b->firstPosition() || a->lastPosition() != b->lastPosition() ||
        !MesmoFormato(a->frameFormat(), b->frameFormat()))
        return false;
    auto *ta = qobject_cast<QTextTable*>(a), *tb = qobject_cast<QTextTable*>(b);
    if (!ta != !tb) return false;
    if (ta) {
        if (ta->rows() != tb->rows() || ta->columns() != tb->columns()) return false;
        for (int l = 0; l < ta->rows(); ++l)
            for (int c = 0; c < ta->columns(); ++c) {
                const QTextTableCell ca = ta->cellAt(l, c), cb = tb->cellAt(l, c);
                if (ca.row() != cb.row() || ca.column() != cb.column() || ca.rowSpan() != cb.rowSpan() ||
                    ca.columnSpan() != cb.columnSpan() || ca.firstPosition() != cb.firstPosition() ||
                    !MesmoFormato(ca.format(), cb.format()))
                    return false;
            }
    }
    const QList<QTextFrame*> fa = a->childFrames(), fb = b->childFrames();
    if (fa.size() != fb.size()) return false;
    for (qsizetype i = 0; i < fa.size(); ++i)
        if (!MesmoQuadro(fa[i], fb[i])) return false;
    return true;
}

// Whether two documents show the same: their frames and tables, and block
// by block the text, its runs, the formats (what was kept as read for
// writing back too) and the lists.
bool MesmoDocumento(const QTextDocument& a, const QTextDocument& b) {
    if (a.characterCount() != b.characterCount() || a.blockCount() != b.blockCount() ||
        !MesmoQuadro(a.rootFrame(), b.rootFrame()))
        return false;
    QHash<const QTextList*, const QTextList*> listas;  // a's list -> b's
    for (QTextBlock ba = a.begin(), bb = b.begin(); ba.isValid(); ba = ba.next(), bb = bb.next()) {
        if (!bb.isValid() || ba.position() != bb.position() || ba.text() != bb.text() ||
            !MesmoFormato(ba.blockFormat(), bb.blockFormat()) || !MesmoFormato(ba.charFormat(), bb.charFormat()))
            return false;
        const QTextList *la = ba.textList(), *lb = bb.textList();
        if (!la != !lb) return false;
        if (la) {
            if (listas.value(la, lb) != lb || !MesmoFormato(la->format(), lb->format()) ||
                la->itemNumber(ba) != lb->itemNumber(bb))
                return false;
            listas.insert(la, lb);
        }
        QTextBlock::iterator fa = ba.begin(), fb = bb.begin();
        for (; !fa.atEnd() && !fb.atEnd(); ++fa, ++fb)
            if (fa.fragment().text() != fb.fragment().text() ||
                !MesmoFormato(fa.fragment().charFormat(), fb.fragment().charFormat()))
                return false;
        if (!fa.atEnd() || !fb.atEnd()) return false;
    }
    return true;
}

// Saves tried, at most, until one is read back to a document that is
// written again as that same text.
constexpr int kMaisGravacoes = 4;

}  // namespace

void CarregaRtf(const QByteArray& rtf, QTextDocument& doc) {
    RtfParaDocumento(rtf, doc);
    // Read back from what a save writes, never laid out.
    QTextDocument relido;
    relido.setDefaultFont(doc.defaultFont());
    relido.setIndentWidth(doc.indentWidth());
    QByteArray escrito = DocumentoParaRtf(doc);
    try {
        RtfParaDocumento(escrito, relido);
        QByteArray reescrito = DocumentoParaRtf(relido);
        if (reescrito == escrito && MesmoDocumento(doc, relido)) return;
        // Damaged input the writer does not give back: the user is shown
        // what the file will hold.
        for (int i = 0; i < kMaisGravacoes && reescrito != escrito; ++i) {
            escrito = reescrito;
            RtfParaDocumento(escrito, relido);
            reescrito = DocumentoParaRtf(relido);
        }
    } catch (const rtl::Exception&) {
        return;  // what the writer wrote does not read: nothing better to show
    }
    RtfParaDocumento(escrito, doc);
}

void TextoParaDocumento(const QString& texto, QTextDocument& doc) {
    CarregaDocumento(doc, [&] {
        EsqueceRtfGuardado(doc);
        doc.setPlainText(texto);
    });
}

QByteArray DocumentoParaRtf(const QTextDocument& doc) {
    EscritorRtf escritor(doc);
    return escritor.Escreve();
}

void EsqueceRtfGuardado(QTextDocument& doc) {
    for (const char* p : {kPreambulo, kFontes, kNomes, kCores, kListas, kSubstituicoes, kSubstituicoesOpcionais,
                          kSubstituicoesAntes, kDeff,
                          kPagina, kCabecalho, kPreambuloFormata})
        doc.setProperty(p, QVariant());
}

}  // namespace richtext
