/*
 * Turns the coded error texts of Oracle and the application server into the server's message for
 * their number, and shows errors and message boxes through two services installed at run time.
 * Analisa sorts a text into one of the coded forms. TextoErroNumero takes the number's template
 * from the current IServicoErros and fills its "%0".."%9" placeholders. MostraErro cuts the origin
 * prefix, classifies the text and hands a TDadosDialogoErro to that service's dialog. The
 * process-wide UltimoErro and UltimoErroParametros are set when an EOxError is built from a
 * number, and cleared by an unknown number or when MostraErro returns. MensagemDlg needs an
 * IExibidorMensagens to be installed first.
 */
#include "cUtil.h"

#include <QRegularExpression>

using namespace rtl;

namespace {

const QString kOra20199 = QStringLiteral("ORA-20199");
const QString kMensagemBDParam = QStringLiteral("pMensagemBDParam;");
const QString kMensagemBD = QStringLiteral("pMensagemBD;");
const QString kErroNaoEncontrado = QStringLiteral("Erro não encontrado!");
const QString kMensagemServidor = QStringLiteral("Mensagem do servidor");
const QString kIncompativel = QStringLiteral("A aplicação será finalizada devido a incompatibilidade de versões.");
const QString kInformeAdministrador = QStringLiteral("Informe o Administrador do Sistema.");

// Number and parameters of a coded error text.
struct ErroCodificado {
    // Nenhuma is the default and means no coded form was found; MostraErro then falls back to the
    // remembered error or to the plain text.
    enum Forma { Nenhuma, Oracle, BD, BDParam, Numero } forma = Nenhuma;
    int numero = 0;
    Variant parametros;
    // Only these two forms carry parameters; GetTextoErroServidor drops them for the rest.
    bool comParametros() const { return forma == Oracle || forma == BDParam; }
};

// Everything after "PARAMETROS: ", split on ";" by TextoParaArray.
Variant ParametrosOracle(const String& msg) {
    String texto;
    ExtraiParametrosErro(msg, texto);
    Variant lista;
    TextoParaArray(texto, QStringLiteral(";"), lista);
    return lista;
}

// The parts after the number of a "pMensagemBDParam;" text, one element longer than them.
Variant ParametrosBDParam(const TStringList& partes) {
    // Example: "pMensagemBDParam;12;A;B" gives four parts, so alto is 2 and the array holds A and
    // B at 0 and 1, with element 2 unset. With fewer than three parts the bound stays 0, so there
    // is always at least one element.
    const int alto = std::max(partes.Count() - 2, 0);
    Variant arr = Variant::CreateArray(0, alto);
    for (int k = 2; k < partes.Count(); ++k) arr[k - 2] = partes[k];
    return arr;
}

// Classifies a coded error text; a number part that does not convert raises EConvertError.
ErroCodificado Analisa(const String& msg) {
    ErroCodificado e;
    int n = 0;
    // An Oracle text is taken as Oracle even if it also holds a server marker. "pMensagemBDParam;"
    // does not contain "pMensagemBD;", so the next two tests never overlap.
    if (msg.contains(kOra20199)) {
        e.forma = ErroCodificado::Oracle;
        e.numero = ExtraiNumeroErro(msg);
        e.parametros = ParametrosOracle(msg);
    } else if (msg.contains(kMensagemBD)) {
        e.forma = ErroCodificado::BD;
        // The whole rest of the text must be the number: "pMensagemBD;42" gives 42, and any
        // trailing text makes StrToInt raise.
        e.numero = StrToInt(msg.mid(msg.indexOf(kMensagemBD) + kMensagemBD.size()));
    } else if (msg.contains(kMensagemBDParam)) {
        e.forma = ErroCodificado::BDParam;
        TStringList partes;
        SeparaTexto(msg, QStringLiteral(";"), partes);
        // The number is the part between the first and second ";". Without it an empty string
        // reaches StrToInt and raises.
        e.numero = StrToInt(partes.Count() > 1 ? partes[1] : String());
        e.parametros = ParametrosBDParam(partes);
    } else if (EhInteiro(msg, n)) {
        e.forma = ErroCodificado::Numero;
        e.numero = n;
    }
    return e;
}

// ------------------------------------------------------------ the defaults

class ServicoErrosPadrao : public IServicoErros {
public:
    // TextoErroNumero compares against exactly this text to detect a number that has no real
    // template.
    String TextoMensagem(int Numero) override { return QStringLiteral("Erro %1").arg(Numero); }
    int MostraDialogoErro(const TDadosDialogoErro& Dados) override {
        // Origem is ignored here, and the answer is always 1.
        String texto = Dados.NumeroErro != 0 ? TextoErroNumero(Dados.NumeroErro, Dados.Parametros) : Dados.Mensagem;
        MensagemDlg(texto, tmErro, {bmOK});
        return 1;
    }
};

ServicoErrosPadrao servicoPadrao;
IServicoErros* servicoAtual = &servicoPadrao;
IExibidorMensagens* exibidorAtual = nullptr;

// Indexed by the TTipoMsg and TBotaoMsg ordinals, so the order of rows must follow the enums.
const TTipoMsgInfo kTipos[QtdTiposMsg] = {
    {"Atenção", 32515}, {"Erro", 32513}, {"Informação", 32516}, {"Confirmar", 32514}, {"", 0},
};

const TBotaoMsgInfo kBotoes[QtdBotoesMsg] = {
    {"Yes", "Sim", 6},     {"No", "Não", 7},         {"OK", "OK", 1},
    {"Cancel", "Cancelar", 2}, {"Abort", "Abortar", 3}, {"Retry", "Repetir", 4},
    {"Ignore", "Ignorar", 5}, {"All", "Todos", 8},   {"NoToAll", "Não para Todos", 9},
    {"YesToAll", "Sim para Todos", 10}, {"Help", "Help", 0},
};

// Delphi's Format with one string argument: "%s", "%0:s", "%-10s", "%%".
String FormataComTexto(const String& formato, const String& arg) {
    // Anchored at the '%': an optional "0:" index, '-' for left alignment, a width, and a
    // precision that truncates. Example: "%5.1s" with "abc" gives "    a", and "%-4s" with "ab"
    // gives "ab  ".
    static const QRegularExpression spec(QStringLiteral("^%(?:0:)?(-?)(\\d*)(?:\\.(\\d+))?s"));
    String r;
    for (int i = 0; i < formato.size(); ++i) {
        if (formato[i] != QLatin1Char('%')) {
            r += formato[i];
            continue;
        }
        if (i + 1 < formato.size() && formato[i + 1] == QLatin1Char('%')) {
            r += QLatin1Char('%');
            ++i;
            continue;
        }
        const auto m = spec.match(formato.mid(i));
        // A lone trailing '%' or any other conversion, such as "%d", lands here.
        if (!m.hasMatch())
            throw EConvertError(QStringLiteral("Formato '%1' inválido ou incompatível com o argumento").arg(formato));
        String valor = m.captured(3).isEmpty() ? arg : arg.left(m.captured(3).toInt());
        const int largura = m.captured(2).toInt();
        valor = m.captured(1).isEmpty() ? valor.rightJustified(largura) : valor.leftJustified(largura);
        r += valor;
        // Skips the rest of the spec; the loop's own increment passes its last character.
        i += m.capturedLength() - 1;
    }
    return r;
}

}  // namespace

// ------------------------------------------------------------ error classes

EOxError::EOxError(const String& Msg) : rtl::Exception(Msg) {
    int n = 0;
    // A non-numeric text stays the message, with NumeroErro 0 and UltimoErro left unchanged.
    if (!TryStrToInt(Msg, n)) return;
    NumeroErro = n;
    UltimoErro = n;
    String texto = Msg;
    GetTextoErroServidor(Msg, texto);
    Message = texto;
}

EOxError EOxError::CreateNumero(int Numero, const Variant& Parametros) {
    // Remembered before the look-up, so TextoErroNumero can clear them again when the number is
    // unknown.
    UltimoErro = Numero;
    UltimoErroParametros = Parametros;
    String texto;
    GetTextoErroParam(IntToStr(Numero), Parametros, texto);
    return EOxError(Pronta{}, texto, Numero);
}

EOxIncompativel::EOxIncompativel(const String& Msg)
    : EOxError(Msg.isEmpty() ? kIncompativel + QLatin1Char('\r') + kInformeAdministrador : Msg) {}

EOxIncompativel EOxIncompativel::CreateVersao(const String& VersaoClient, const String& VersaoServer,
                                              const String& VersaoBanco) {
    String msg = kIncompativel + QLatin1Char('\r');
    const std::pair<const char*, const String*> linhas[] = {
        {"Versão Client : ", &VersaoClient}, {"Versão Server : ", &VersaoServer}, {"Versão Banco : ", &VersaoBanco}};
    // Empty versions are left out. Example: only a client version of "1.0" gives the
    // incompatibility line, "Versão Client : 1.0" and the administrator line.
    for (const auto& [rotulo, versao] : linhas)
        if (!versao->isEmpty()) msg += QString::fromUtf8(rotulo) + *versao + QLatin1Char('\r');
    msg += kInformeAdministrador;
    // Not numeric, so no look-up happens.
    return EOxIncompativel(msg);
}

// ------------------------------------------------------------ services

IServicoErros& ServicoErros() { return *servicoAtual; }
void SetServicoErros(IServicoErros* Servico) { servicoAtual = Servico ? Servico : &servicoPadrao; }

IExibidorMensagens* ExibidorMensagens() { return exibidorAtual; }
void SetExibidorMensagens(IExibidorMensagens* Exibidor) { exibidorAtual = Exibidor; }

const TTipoMsgInfo& InfoTipoMsg(int Tipo) {
    if (Tipo < 0 || Tipo >= QtdTiposMsg)
        throw EOxError(QStringLiteral("Tipo de mensagem inválido: %1 (esperado de 0 a 4).").arg(Tipo));
    return kTipos[Tipo];
}

const TBotaoMsgInfo& InfoBotaoMsg(int Botao) {
    if (Botao < 0 || Botao >= QtdBotoesMsg)
        throw EOxError(QStringLiteral("Tipo de botão inválido: %1 (esperado de 0 a 10).").arg(Botao));
    return kBotoes[Botao];
}

int MensagemDlg(const String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx, int LarguraBotao,
                int IndiceFoco, bool Fechavel) {
    // The text goes into the exception so that the message is not lost.
    if (!exibidorAtual)
        throw EInvalidOperation(QStringLiteral("Nenhuma caixa de mensagens instalada para mostrar: ") + Msg);
    return exibidorAtual->ExibeMessageDlg(Msg, Tipo, Botoes, HelpCtx, LarguraBotao, IndiceFoco, Fechavel);
}

void MostraMensagemLista(const TStrings& Lista, const String& Chave, const String& Parametro) {
    // The value of the "Chave=..." line. A missing key shows a generic problem text followed by
    // the key itself.
    String msg = Lista.Values(Chave);
    if (msg.isEmpty())
        msg = QStringLiteral("Problema encontrado : \n\r") + Chave;
    else if (!Parametro.isEmpty())
        msg = FormataComTexto(msg, Parametro);
    MensagemDlg(msg, tmInformacao, {bmOK}, 0, 0, 0, true);
}

// ------------------------------------------------------- coded error texts

namespace {

String Substitui(const String& Texto, const Variant& Parametros, bool tolerante) {
    String r;
    int copiado = 0;  // where the text copied so far ends
    for (int i = 0; i + 1 < Texto.size(); ++i) {
        // isDigit also accepts digits of other scripts; the bound keeps only ASCII 0-9. Only one
        // digit is read, so "%12" is parameter 1 followed by "2".
        if (Texto[i] != QLatin1Char('%') || !Texto[i + 1].isDigit() || Texto[i + 1].unicode() > '9') continue;
        const int d = Texto[i + 1].unicode() - '0';
        String valor;
        if (tolerante) {
            // With no array, a digit out of bounds or a nested array, the placeholder is copied as
            // it is.
            if (!Parametros.IsArray() || d < Parametros.LowBound() || d > Parametros.HighBound()) continue;
            const Variant& p = Parametros[d];
            if (p.IsArray()) continue;
            valor = VarToStr(p);
        } else {
            valor = VarToStr(Parametros[d]);  // outside the array: EVariantError
        }
        // Example: "Campo %0 em %1" with ["Nome", ""] gives "Campo Nome em %1".
        if (valor.isEmpty()) continue;
        r += Texto.mid(copiado, i - copiado) + valor;
        // The text before the placeholder is copied lazily; copiado now points past the digit,
        // which ++i also skips.
        copiado = i + 2;
        ++i;
    }
    return r + Texto.mid(copiado);
}

}  // namespace

void SubstituiParametros(const String& Texto, const Variant& Parametros, String& Resultado) {
    Resultado = Substitui(Texto, Parametros, false);
}

String SubstituiParametrosTolerante(const String& Texto, const Variant& Parametros) {
    return Substitui(Texto, Parametros, true);
}

bool EhErroAplicacaoOracle(const String& Msg) { return Msg.contains(kOra20199); }

// Example: "ORA-20199: Erro (123) PARAMETROS: A" gives 123. Without "Erro (" or a closing ")", an
// empty string reaches StrToInt.
int ExtraiNumeroErro(const String& Msg) {
    const QString abre = QStringLiteral("Erro (");
    const int p = Msg.indexOf(abre);
    // The ")" is looked for after the opening, so a ")" earlier in the text
    // does not cut the number away.
    const int f = p < 0 ? -1 : Msg.indexOf(QLatin1Char(')'), p + abre.size());
    const String numero = (p < 0 || f < 0) ? String() : Msg.mid(p + abre.size(), f - p - abre.size());
    return StrToInt(numero);
}

void ExtraiParametrosErro(const String& Msg, String& Parametros) {
    const QString marca = QStringLiteral("PARAMETROS: ");
    const int p = Msg.indexOf(marca);
    Parametros = p < 0 ? String() : Msg.mid(p + marca.size());
}

String TextoErroNumero(int Numero, const Variant& Parametros) {
    // A failure of the service propagates from here.
    const String modelo = ServicoErros().TextoMensagem(Numero);
    String texto = modelo;
    if (!Parametros.IsEmptyOrNull()) texto = SubstituiParametrosTolerante(texto, Parametros);
    const bool naoEncontrado = texto.contains(kErroNaoEncontrado);
    if (naoEncontrado) {
        UltimoErro = 0;
        UltimoErroParametros = Variant();
    }
    // A number without its text still says what it was about (a refused
    // insertion, the server's own words), never a bare number.
    if ((naoEncontrado || modelo == QStringLiteral("Erro %1").arg(Numero)) && Parametros.IsArray()) {
        QStringList partes;
        for (int i = Parametros.LowBound(); i <= Parametros.HighBound(); ++i)
            if (const String p = VarToStr(Parametros[i]).trimmed(); !p.isEmpty()) partes << p;
        if (!partes.isEmpty()) texto += QLatin1Char('\n') + partes.join(QStringLiteral(" - "));
    }
    return texto;
}

void GetTextoErroServidor(const String& Msg, String& Texto) {
    const ErroCodificado e = Analisa(Msg);
    // An EConvertError from Analisa propagates to the caller.
    if (e.forma == ErroCodificado::Nenhuma) return;
    Texto = TextoErroNumero(e.numero, e.comParametros() ? e.parametros : Variant());
}

void GetTextoErroParam(const String& Numero, const Variant& Parametros, String& Texto) {
    Texto = TextoErroNumero(StrToInt(Numero), Parametros);
}

void GetOrigemErro(String& Msg, String& Origem) {
    // "ORA-" wins, so a text holding both markers counts as Oracle. The leading space is part of
    // the value.
    if (Msg.contains(QStringLiteral("ORA-"))) Origem = QStringLiteral(" Oracle");
    else if (Msg.contains(kMensagemServidor)) Origem = QStringLiteral(" Server");
    else Origem = QStringLiteral(" Client");
    const int p = Msg.indexOf(kMensagemServidor);
    // The phrase and the one character after it go.
    if (p >= 0) Msg = Msg.mid(p + kMensagemServidor.size() + 1);
}

// ------------------------------------------------------------ showing errors

int MostraErro(const String& Msg) {
    // The destructor clears the remembered error on every way out, thrown exceptions included.
    struct Limpa {
        ~Limpa() {
            UltimoErro = 0;
            UltimoErroParametros = Variant();
        }
    } limpa;

    TDadosDialogoErro dados;
    String msg = Msg;
    // The prefix is cut before classification, so a server text such as ":42" still reads as a
    // number.
    GetOrigemErro(msg, dados.Origem);

    ErroCodificado e;
    try {
        e = Analisa(msg);
    } catch (const EConvertError&) {
        // A coded text whose number is unreadable is still an error to show:
        // the server's own text, never a record remembered from an earlier error.
        dados.Mensagem = msg;
        return ServicoErros().MostraDialogoErro(dados);
    }
    switch (e.forma) {
    case ErroCodificado::Numero:
        // A bare number carries no parameters and no origin; dados is dropped.
        return MostraErroNumero(e.numero);
    case ErroCodificado::Oracle:
    case ErroCodificado::BD:
    case ErroCodificado::BDParam:
        dados.NumeroErro = e.numero;
        dados.Parametros = e.parametros;
        break;
    case ErroCodificado::Nenhuma:
        // A plain text, such as the Message of an EOxError built from a number, is shown as the
        // remembered numbered record. A text reporting an unknown number is shown as it is.
        if (UltimoErro != 0 && !msg.contains(kErroNaoEncontrado)) {
            dados.NumeroErro = UltimoErro;
            dados.Parametros = UltimoErroParametros;
        } else {
            dados.Mensagem = msg;
        }
        break;
    }
    return ServicoErros().MostraDialogoErro(dados);
}

int MostraErroNumero(int Numero) {
    TDadosDialogoErro dados;
    dados.NumeroErro = Numero;
    return ServicoErros().MostraDialogoErro(dados);
}

// Unlike MostraErro, these two leave UltimoErro and UltimoErroParametros as they are.
int MostraErroNumeroParam(int Numero, const Variant& Parametros) {
    TDadosDialogoErro dados;
    dados.NumeroErro = Numero;
    dados.Parametros = Parametros;
    return ServicoErros().MostraDialogoErro(dados);
}
