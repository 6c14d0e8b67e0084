#include "Rtf.h"

#include "rtl/SysUtils.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

#include <cmath>

namespace richtext {

namespace {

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

// The code page 1252 byte of a character, or -1 when it has none.
int ParaCp1252(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kCp1252Alto[i] == u && u != 0) return 0x80 + i;
    return -1;
}

// ---------------------------------------------------------------- reading

struct EstadoCaractere {
    int fonte = -1;        // font table number; -1 = the default font
    int meiosPontos = 24;  // \fs, half points
    bool negrito = false, italico = false, sublinhado = false;
    int cor = 0;           // colour table index; 0 = automatic
};

struct EstadoGrupo {
    EstadoCaractere car;
    Qt::Alignment alinhamento = Qt::AlignLeft;
    int uc = 1;
    enum Destino { Texto, Ignorar, TabelaFontes, TabelaCores } destino = Texto;
};

struct Trecho {
    QString texto;
    EstadoCaractere car;
};

struct Paragrafo {
    Qt::Alignment alinhamento = Qt::AlignLeft;
    QVector<Trecho> trechos;
};

class LeitorRtf {
public:
    explicit LeitorRtf(const QByteArray& rtf) : s_(rtf) {}

    void Le() {
        if (!PareceRtf(s_)) throw rtl::Exception(QStringLiteral("O conteúdo não é um texto RTF"));
        pos_ = 0;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '{') {
                ++pos_;
                pilha_.push_back(g_);
                grupoNovo_ = true;
                continue;
            }
            if (c == '}') {
                ++pos_;
                terminaNomeFonte();
                if (pilha_.isEmpty()) throw rtl::Exception(QStringLiteral("Texto RTF com grupos desbalanceados"));
                g_ = pilha_.takeLast();
                pular_ = 0;
                if (pilha_.isEmpty()) {
                    fechado_ = true;
                    if (s_.indexOf('}', pos_) >= 0)
                        throw rtl::Exception(QStringLiteral("Texto RTF com grupos desbalanceados"));
                    break;
                }
                grupoNovo_ = false;
                continue;
            }
            if (c == '\\') {
                controle();
                grupoNovo_ = false;
                continue;
            }
            ++pos_;
            grupoNovo_ = false;
            if (c == '\r' || c == '\n') continue;
            caractere(DeCp1252(static_cast<uint8_t>(c)), false);
        }
        if (!fechado_) throw rtl::Exception(QStringLiteral("Texto RTF com grupos desbalanceados"));
        // A last paragraph without \par counts when it holds text.
        if (!atual_.trechos.isEmpty()) fechaParagrafo();
        if (paragrafos_.isEmpty()) paragrafos_.push_back(Paragrafo{});
    }

    void Monta(QTextDocument& doc) const {
        doc.clear();
        QTextCursor cur(&doc);
        bool primeiro = true;
        for (const Paragrafo& p : paragrafos_) {
            QTextBlockFormat bf;
            bf.setAlignment(p.alinhamento);
            if (primeiro) cur.setBlockFormat(bf);
            else cur.insertBlock(bf);
            for (const Trecho& t : p.trechos) {
                QTextCharFormat cf;
                const EstadoCaractere& e = t.car;
                const QString nome = fontes_.value(e.fonte >= 0 ? e.fonte : fontePadrao_);
                if (!nome.isEmpty()) cf.setFontFamilies({nome});
                cf.setFontPointSize(e.meiosPontos / 2.0);
                cf.setFontWeight(e.negrito ? QFont::Bold : QFont::Normal);
                cf.setFontItalic(e.italico);
                cf.setFontUnderline(e.sublinhado);
                if (e.cor > 0 && e.cor < cores_.size() && cores_[e.cor].isValid()) cf.setForeground(cores_[e.cor]);
                cur.insertText(t.texto, cf);
            }
            if (primeiro && p.trechos.isEmpty()) {
                // An empty first paragraph still shows in the default size.
                QTextCharFormat cf;
                const QString nome = fontes_.value(fontePadrao_);
                if (!nome.isEmpty()) cf.setFontFamilies({nome});
                cf.setFontPointSize(12);
                cur.setBlockCharFormat(cf);
            }
            primeiro = false;
        }
    }

private:
    void controle() {
        ++pos_;  // the backslash
        if (pos_ >= s_.size()) return;
        const char c = s_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
            case '\\': case '{': case '}': caractere(QChar(c), false); break;
            case '~': caractere(QChar(0xA0), false); break;
            case '_': caractere(QChar(0x2011), false); break;
            case '-': break;  // optional hyphen
            case '*':
                // An optional destination we do not know is skipped whole.
                if (grupoNovo_) g_.destino = EstadoGrupo::Ignorar;
                break;
            case '\'': {
                const QByteArray hex = s_.mid(pos_, 2);
                pos_ += 2;
                bool ok = false;
                const int b = hex.toInt(&ok, 16);
                if (ok) caractere(DeCp1252(static_cast<uint8_t>(b)), false);
                break;
            }
            case '\r': case '\n': paragrafo(); break;
            default: break;
            }
            return;
        }
        const qsizetype ini = pos_;
        while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        const QByteArray palavra = s_.mid(ini, pos_ - ini);
        bool temParam = false;
        int param = 0;
        if (pos_ < s_.size() && (s_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(s_[pos_])))) {
            const qsizetype iniNum = pos_;
            ++pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            param = s_.mid(iniNum, pos_ - iniNum).toInt();
            temParam = true;
        }
        if (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
        palavraControle(palavra, temParam, param);
    }

    void palavraControle(const QByteArray& w, bool temParam, int p) {
        const bool liga = !temParam || p != 0;
        if (w == "bin") {
            // Raw bytes follow; they are data, never groups or words.
            pos_ = std::min(s_.size(), pos_ + std::max(0, p));
            return;
        }
        if (w == "u") {
            pular_ = 0;
            caractere(QChar(static_cast<char16_t>(static_cast<uint16_t>(p))), true);
            pular_ = g_.uc;
            return;
        }
        if (pular_ > 0) {
            // A control word stands for one fallback character.
            --pular_;
            return;
        }
        static const QHash<QByteArray, int> destinosIgnorados = [] {
            QHash<QByteArray, int> h;
            for (const char* d : {"stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer",
                                  "footerl", "footerr", "footerf", "footnote", "object", "listtable",
                                  "listoverridetable", "rsidtbl", "xmlnstbl", "pgdsctbl", "themedata",
                                  "colorschememapping", "latentstyles", "datastore", "listtext", "pntext",
                                  "fldinst", "bkmkstart", "bkmkend", "nonshppict", "shp", "annotation",
                                  "atnid", "atnauthor", "comment", "title", "author", "operator", "doccomm",
                                  "company", "generator", "filetbl", "revtbl", "mmathPr", "ftnsep", "aftnsep"})
                h.insert(d, 1);
            return h;
        }();
        if (destinosIgnorados.contains(w)) {
            g_.destino = EstadoGrupo::Ignorar;
            return;
        }
        if (w == "fonttbl") { g_.destino = EstadoGrupo::TabelaFontes; return; }
        if (w == "colortbl") {
            g_.destino = EstadoGrupo::TabelaCores;
            corAtual_ = {-1, -1, -1};
            return;
        }
        if (g_.destino == EstadoGrupo::TabelaFontes) {
            if (w == "f") {
                fonteAtual_ = p;
                nomeFonte_.clear();
            }
            return;
        }
        if (g_.destino == EstadoGrupo::TabelaCores) {
            if (w == "red") corAtual_[0] = p;
            else if (w == "green") corAtual_[1] = p;
            else if (w == "blue") corAtual_[2] = p;
            return;
        }
        if (w == "deff") { fontePadrao_ = p; return; }
        if (g_.destino == EstadoGrupo::Ignorar) return;
        EstadoCaractere& c = g_.car;
        if (w == "uc") g_.uc = std::max(0, p);
        else if (w == "par") paragrafo();
        else if (w == "pard") g_.alinhamento = Qt::AlignLeft;
        else if (w == "ql") g_.alinhamento = Qt::AlignLeft;
        else if (w == "qr") g_.alinhamento = Qt::AlignRight;
        else if (w == "qc") g_.alinhamento = Qt::AlignHCenter;
        else if (w == "qj") g_.alinhamento = Qt::AlignJustify;
        else if (w == "plain") c = EstadoCaractere{};
        else if (w == "f") c.fonte = p;
        else if (w == "fs") c.meiosPontos = temParam && p > 0 ? p : 24;
        else if (w == "b") c.negrito = liga;
        else if (w == "i") c.italico = liga;
        else if (w == "ul") c.sublinhado = liga;
        else if (w == "ulnone") c.sublinhado = false;
        else if (w == "cf") c.cor = p;
        else if (w == "line") caractere(QChar(QChar::LineSeparator), false);
        else if (w == "tab") caractere(QChar('\t'), false);
        else if (w == "emdash") caractere(QChar(0x2014), false);
        else if (w == "endash") caractere(QChar(0x2013), false);
        else if (w == "bullet") caractere(QChar(0x2022), false);
        else if (w == "lquote") caractere(QChar(0x2018), false);
        else if (w == "rquote") caractere(QChar(0x2019), false);
        else if (w == "ldblquote") caractere(QChar(0x201C), false);
        else if (w == "rdblquote") caractere(QChar(0x201D), false);
    }

    void caractere(QChar ch, bool unicode) {
        if (!unicode && pular_ > 0) {
            --pular_;
            return;
        }
        switch (g_.destino) {
        case EstadoGrupo::Ignorar: return;
        case EstadoGrupo::TabelaFontes:
            if (ch == QLatin1Char(';')) terminaNomeFonte();
            else nomeFonte_ += ch;
            return;
        case EstadoGrupo::TabelaCores:
            if (ch == QLatin1Char(';')) {
                cores_.push_back(corAtual_[0] < 0 ? QColor()
                                                  : QColor(corAtual_[0], std::max(0, corAtual_[1]),
                                                           std::max(0, corAtual_[2])));
                corAtual_ = {-1, -1, -1};
            }
            return;
        case EstadoGrupo::Texto: break;
        }
        if (!atual_.trechos.isEmpty() && mesmoFormato(atual_.trechos.last().car, g_.car))
            atual_.trechos.last().texto += ch;
        else
            atual_.trechos.push_back(Trecho{QString(ch), g_.car});
    }

    static bool mesmoFormato(const EstadoCaractere& a, const EstadoCaractere& b) {
        return a.fonte == b.fonte && a.meiosPontos == b.meiosPontos && a.negrito == b.negrito &&
               a.italico == b.italico && a.sublinhado == b.sublinhado && a.cor == b.cor;
    }

    void terminaNomeFonte() {
        if (g_.destino != EstadoGrupo::TabelaFontes || fonteAtual_ < 0) return;
        const QString nome = nomeFonte_.trimmed();
        if (!nome.isEmpty() && !fontes_.contains(fonteAtual_)) fontes_.insert(fonteAtual_, nome);
        nomeFonte_.clear();
        fonteAtual_ = -1;
    }

    void paragrafo() {
        if (g_.destino != EstadoGrupo::Texto) return;
        fechaParagrafo();
    }

    void fechaParagrafo() {
        atual_.alinhamento = g_.alinhamento;
        paragrafos_.push_back(atual_);
        atual_ = Paragrafo{};
    }

    const QByteArray& s_;
    qsizetype pos_ = 0;
    EstadoGrupo g_;
    QVector<EstadoGrupo> pilha_;
    bool grupoNovo_ = false, fechado_ = false;
    int pular_ = 0;
    QMap<int, QString> fontes_;
    int fontePadrao_ = 0;
    int fonteAtual_ = -1;
    QString nomeFonte_;
    QVector<QColor> cores_;
    std::array<int, 3> corAtual_{-1, -1, -1};
    Paragrafo atual_;
    QVector<Paragrafo> paragrafos_;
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
        } else if (u < 0x20) {
            // other control characters carry nothing
        } else if (const int b = ParaCp1252(ch); b >= 0) {
            out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + '?';
        }
    }
}

QByteArray AlinhamentoRtf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return "\\qc";
    if (a & Qt::AlignJustify) return "\\qj";
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) return "\\qr";
    return "\\ql";
}

}  // namespace

bool PareceRtf(const QByteArray& dados) {
    qsizetype i = 0;
    while (i < dados.size() && (dados[i] == ' ' || dados[i] == '\r' || dados[i] == '\n' || dados[i] == '\t')) ++i;
    return dados.mid(i, 5) == "{\\rtf";
}

void RtfParaDocumento(const QByteArray& rtf, QTextDocument& doc) {
    LeitorRtf leitor(rtf);
    leitor.Le();
    leitor.Monta(doc);
}

QByteArray DocumentoParaRtf(const QTextDocument& doc) {
    const QFont padrao = doc.defaultFont();
    auto familia = [&](const QTextCharFormat& f) {
        const QStringList fams = f.fontFamilies().toStringList();
        return fams.isEmpty() || fams.first().isEmpty() ? padrao.family() : fams.first();
    };
    auto pontos = [&](const QTextCharFormat& f) {
        const double p = f.fontPointSize();
        return p > 0 ? p : (padrao.pointSizeF() > 0 ? padrao.pointSizeF() : 10.0);
    };
    QStringList fontes{padrao.family()};
    QVector<QColor> cores;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!fontes.contains(familia(f))) fontes << familia(f);
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                if (!cores.contains(c)) cores << c;
            }
        }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (int i = 0; i < fontes.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        EscreveTexto(out, fontes[i]);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const QColor& c : cores)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\r\n";
    bool primeiro = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!primeiro) out += "\\par\r\n";
        primeiro = false;
        out += "\\pard" + AlinhamentoRtf(b.blockFormat().alignment());
        bool vazio = true;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            out += "\\plain\\f" + QByteArray::number(fontes.indexOf(familia(f))) + "\\fs" +
                   QByteArray::number(static_cast<int>(std::lround(pontos(f) * 2)));
            if (f.fontWeight() >= QFont::DemiBold) out += "\\b";
            if (f.fontItalic()) out += "\\i";
            if (f.fontUnderline()) out += "\\ul";
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                out += "\\cf" + QByteArray::number(cores.indexOf(f.foreground().color()) + 1);
            out += ' ';
            EscreveTexto(out, frag.text());
            vazio = false;
        }
        if (vazio) {
            // An empty paragraph keeps the size of its block's character format.
            const QTextCharFormat f = b.charFormat();
            out += "\\plain\\f" + QByteArray::number(fontes.indexOf(familia(f))) + "\\fs" +
                   QByteArray::number(static_cast<int>(std::lround(pontos(f) * 2))) + ' ';
        }
    }
    out += "\\par\r\n}";
    return out;
}

}  // namespace richtext
