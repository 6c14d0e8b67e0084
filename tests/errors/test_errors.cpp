/*
 * Tests of the error routines: filling numbered placeholders, reading coded error texts (ORA-
 * prefixes, pMensagemBD forms, PARAMETROS), building EOxError and EOxIncompativel, and how
 * MostraErro routes an error to the dialog, plus the message-box entry and its tables. Two
 * recording doubles stand in for the error service and the message displayer. The fixture installs
 * them and clears the remembered error (UltimoErro, UltimoErroParametros) before and after each
 * test, because error constructors set those globals and MostraErro reads and clears them. The
 * tests without the fixture call only the text functions, which need no service.
 */
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxJanelas.h"
#include "framework/services/cUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

// Lets gtest's << on failure messages print a QString as text; PrintTo makes failed comparisons
// show the values quoted.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace rtl;

namespace {

// Literals here hold accented UTF-8 text, so they are decoded as UTF-8 to compare equal to the
// QStrings the routines return.
QString S(const char* s) { return QString::fromUtf8(s); }

// Elements of a parameter array as texts; "<none>" when it is no array.
QStringList Elementos(const Variant& v) {
    if (!v.IsArray()) return {S("<none>")};
    QStringList l;
    for (int i = v.LowBound(); i <= v.HighBound(); ++i) l << VarToStr(v[i]);
    return l;
}

// The server's message table and the error dialog, recorded.
class ServicoGravado : public IServicoErros {
public:
    // Numbers missing from this table answer "Erro não encontrado!", which the tests use as the
    // unknown-number case.
    std::map<int, QString> Textos;
    // Every number asked for, in order; it is pushed before the failure is thrown, so lookups are
    // counted even when Falha is set.
    std::vector<int> Pedidos;
    std::vector<TDadosDialogoErro> Dialogos;
    // Returned by every dialog, so a test can check that MostraErro hands the dialog's answer back
    // to its caller.
    int Resposta = 1;
    bool Falha = false;

    QString TextoMensagem(int Numero) override {
        Pedidos.push_back(Numero);
        if (Falha) throw Exception(S("Servidor indisponível"));
        auto it = Textos.find(Numero);
        return it == Textos.end() ? S("Erro não encontrado!") : it->second;
    }
    int MostraDialogoErro(const TDadosDialogoErro& Dados) override {
        Dialogos.push_back(Dados);
        return Resposta;
    }
};

// Records each message-box call with all its arguments and answers Resposta, which defaults to 6.
class ExibidorGravado : public IExibidorMensagens {
public:
    struct Chamada {
        QString Msg;
        int Tipo;
        TBotoesMsg Botoes;
        int HelpCtx, Largura, Foco;
        bool Fechavel;
    };
    std::vector<Chamada> Chamadas;
    int Resposta = 6;
    int ExibeMessageDlg(const QString& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx, int LarguraBotao,
                        int IndiceFoco, bool Fechavel) override {
        Chamadas.push_back({Msg, Tipo, Botoes, HelpCtx, LarguraBotao, IndiceFoco, Fechavel});
        return Resposta;
    }
};

// Installs both recorders for each test; TearDown sets them back to nullptr so a later test gets
// the default service instead of a destroyed object.
class Erros : public ::testing::Test {
protected:
    void SetUp() override {
        // Number 13 is a plain text, 10 has two placeholders and 512 is reached through the
        // ORA-20199 form.
        servico.Textos = {{13, S("Registro bloqueado por outro usuário.")},
                          {10, S("O campo %0 não aceita o valor %1.")},
                          {512, S("Cliente %0 sem limite em %1.")}};
        SetServicoErros(&servico);
        SetExibidorMensagens(&exibidor);
        // Cleared here because a previous test may have left a remembered error, which MostraErro
        // would otherwise attach to the next dialog.
        UltimoErro = 0;
        UltimoErroParametros = Variant();
    }
    void TearDown() override {
        SetServicoErros(nullptr);
        SetExibidorMensagens(nullptr);
        UltimoErro = 0;
        UltimoErroParametros = Variant();
    }
    ServicoGravado servico;
    ExibidorGravado exibidor;
};

// ---------------------------------------------------------------- substitution

TEST(SubstituiParametros, PlaceholdersByIndex) {
    // Each %0 to %9 takes the element at that index. An empty or Null element leaves its
    // placeholder as written, a % not followed by a digit stays as it is, and %9 picks the tenth
    // element ("nove").
    struct Caso {
        const char* texto;
        Variant params;
        const char* esperado;
    } casos[] = {
        {"Campo %0 com valor %1", Variant::Of({S("Código"), "5"}), "Campo Código com valor 5"},
        {"Campo %0 com valor %1", Variant::Of({S("Código"), ""}), "Campo Código com valor %1"},
        {"100%", Variant::Of({"x"}), "100%"},
        {"%1 antes de %0", Variant::Of({"A", "B"}), "B antes de A"},
        {"50% de %0", Variant::Of({"X"}), "50% de X"},
        {"%0%1", Variant::Of({"a", "b"}), "ab"},
        {"sem marcas", Variant(), "sem marcas"},
        {"nulo %0 fica", Variant::Of({Variant::Null()}), "nulo %0 fica"},
        {"%9", Variant::Of({"0", "1", "2", "3", "4", "5", "6", "7", "8", "nove"}), "nove"},
    };
    // When every placeholder is satisfied, the strict and tolerant forms must give the same text.
    for (const auto& c : casos) {
        QString r;
        SubstituiParametros(S(c.texto), c.params, r);
        EXPECT_EQ(r, S(c.esperado)) << c.texto;
        EXPECT_EQ(SubstituiParametrosTolerante(S(c.texto), c.params), S(c.esperado)) << c.texto;
    }
}

// A placeholder index past the array's end, or parameters that are no array at all, make the
// strict form raise EVariantError; the tolerant form keeps the placeholder instead.
TEST(SubstituiParametros, MissingParameterRaisesOnlyInTheStrictForm) {
    struct Caso {
        const char* texto;
        Variant params;
        const char* tolerante;
    } casos[] = {
        {"Campo %0 e %2", Variant::Of({"A", "B"}), "Campo A e %2"},
        {"Valor %0", Variant(), "Valor %0"},
        {"Valor %0", Variant("texto"), "Valor %0"},
    };
    for (const auto& c : casos) {
        QString r;
        EXPECT_THROW(SubstituiParametros(S(c.texto), c.params, r), EVariantError) << c.texto;
        EXPECT_EQ(SubstituiParametrosTolerante(S(c.texto), c.params), S(c.tolerante)) << c.texto;
    }
}

// ---------------------------------------------------------------- coded texts

TEST(CodigosErro, OriginAndServerPrefix) {
    // The origin carries a leading space. Text up to and including "Mensagem do servidor:" is
    // removed and gives " Server", keeping the space after the colon (" falha"). A remainder
    // starting with ORA- gives " Oracle", and any other text gives " Client" and is left
    // unchanged.
    struct Caso {
        const char* msg;
        const char* origem;
        const char* resto;
    } casos[] = {
        {"x Mensagem do servidor: falha", " Server", " falha"},
        {"Mensagem do servidor: ORA-20199: Erro (88)", " Oracle", " ORA-20199: Erro (88)"},
        {"ORA-00001: unique constraint (OXGLO.PK_CLIENTE) violated", " Oracle",
         "ORA-00001: unique constraint (OXGLO.PK_CLIENTE) violated"},
        {"Access violation at address 0040A1B2", " Client", "Access violation at address 0040A1B2"},
    };
    for (const auto& c : casos) {
        QString msg = S(c.msg), origem;
        GetOrigemErro(msg, origem);
        EXPECT_EQ(origem, S(c.origem)) << c.msg;
        EXPECT_EQ(msg, S(c.resto)) << c.msg;
    }
}

// Only ORA-20199 is the application-error form. Its number is read from the parentheses, "(512)"
// giving 512, and its parameters are what follows "PARAMETROS: ". With no number to read,
// EConvertError is raised.
TEST(CodigosErro, OracleApplicationErrorPieces) {
    const QString msg = S("ORA-20199: Erro (512) na validação do pedido. PARAMETROS: 1044;31/12/2024");
    EXPECT_TRUE(EhErroAplicacaoOracle(msg));
    EXPECT_FALSE(EhErroAplicacaoOracle(S("ORA-20001: pMensagemBD;77")));
    EXPECT_EQ(ExtraiNumeroErro(msg), 512);
    QString params;
    ExtraiParametrosErro(msg, params);
    EXPECT_EQ(params, S("1044;31/12/2024"));
    // A ")" before the number does not cut it away.
    EXPECT_EQ(ExtraiNumeroErro(S("ORA-20199: (pck_venda) Erro (77) PARAMETROS: a")), 77);
    EXPECT_THROW(ExtraiNumeroErro(S("ORA-20199: sem número")), EConvertError);
}

// ---------------------------------------------------------------- error classes

TEST_F(Erros, CreateTakesTheServerTextOfANumber) {
    // A text that is a number becomes the server's text for that number and is remembered in
    // UltimoErro; any other text is the message itself with number 0. Exactly one lookup is made,
    // for 13.
    EOxError e(S("13"));
    EXPECT_EQ(e.NumeroErro, 13);
    EXPECT_EQ(UltimoErro, 13);
    EXPECT_EQ(e.Message, S("Registro bloqueado por outro usuário."));

    EOxError livre(S("Texto livre"));
    EXPECT_EQ(livre.NumeroErro, 0);
    EXPECT_EQ(livre.Message, S("Texto livre"));
    EXPECT_EQ(livre.ClassName(), S("EOxError"));
    EXPECT_TRUE(livre.InheritsFrom(S("Exception")));
    EXPECT_EQ(servico.Pedidos, std::vector<int>{13});
}

// 999 is not in the table, so the remembered error is dropped, and a later MostraErro does not
// attach a number whose text was never found.
TEST_F(Erros, UnknownNumberDropsTheRememberedError) {
    EOxError e(S("999"));
    EXPECT_EQ(e.NumeroErro, 999);
    EXPECT_EQ(e.Message, S("Erro não encontrado!"));
    EXPECT_EQ(UltimoErro, 0);
}

// EOxError is caught first, so an error built despite the failure lands there; the service's
// exception must instead escape the constructor, and CreateNumero must do the same.
TEST_F(Erros, ServerFailurePropagatesInPlaceOfTheError) {
    servico.Falha = true;
    try {
        EOxError e(S("13"));
        FAIL() << "no failure";
    } catch (const EOxError&) {
        FAIL() << "the error was made despite the failure";
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message, S("Servidor indisponível"));
    }
    EXPECT_THROW(EOxError::CreateNumero(10, Variant::Of({"a", "b"})), Exception);
}

// CreateNumero fills placeholders tolerantly, so {"X"} against two placeholders leaves %1, and it
// remembers both the number and the parameters.
TEST_F(Erros, CreateNumeroSubstitutesAndRemembers) {
    const Variant params = Variant::Of({S("Preço"), "-5"});
    EOxError e = EOxError::CreateNumero(10, params);
    EXPECT_EQ(e.NumeroErro, 10);
    EXPECT_EQ(e.Message, S("O campo Preço não aceita o valor -5."));
    EXPECT_EQ(UltimoErro, 10);
    EXPECT_EQ(UltimoErroParametros, params);
    // A template asking for more than was given keeps the placeholder.
    EOxError curto = EOxError::CreateNumero(10, Variant::Of({"X"}));
    EXPECT_EQ(curto.Message, S("O campo X não aceita o valor %1."));
}

// Lines are separated by \r. CreateVersao writes only the non-empty versions, so ("1", "", "3")
// gives a Client line and a Banco line and no Server line.
TEST_F(Erros, Incompatibility) {
    EOxIncompativel padrao;
    EXPECT_EQ(padrao.Message, S("A aplicação será finalizada devido a incompatibilidade de versões.\r"
                                "Informe o Administrador do Sistema."));
    EXPECT_TRUE(padrao.InheritsFrom(S("EOxError")));
    EXPECT_EQ(padrao.ClassName(), S("EOxIncompativel"));

    EOxIncompativel numerico(S("13"));
    EXPECT_EQ(numerico.NumeroErro, 13);
    EXPECT_EQ(numerico.Message, S("Registro bloqueado por outro usuário."));

    const EOxIncompativel v = EOxIncompativel::CreateVersao(S("1"), S(""), S("3"));
    EXPECT_EQ(v.Message, S("A aplicação será finalizada devido a incompatibilidade de versões.\r"
                           "Versão Client : 1\rVersão Banco : 3\rInforme o Administrador do Sistema."));
    EXPECT_FALSE(v.Message.contains(S("Versão Server")));
    // Thrown by value and caught as its base class, the object still reports EOxIncompativel.
    try {
        throw EOxIncompativel::CreateVersao(S("2.1"), S("2.2"), S(""));
    } catch (const EOxError& e) {
        EXPECT_EQ(e.ClassName(), S("EOxIncompativel"));
    }
}

// Each coded form makes exactly one lookup, for its number; "pMensagemBDParam;10;Data;31/02" gives
// number 10 with the parameters Data and 31/02. Text without a code makes no lookup and leaves the
// output argument at its sentinel "inalterado".
TEST_F(Erros, TextOfEveryCodedForm) {
    struct Caso {
        const char* msg;
        const char* texto;
        int numero;
    } casos[] = {
        {"ORA-20199: Erro (512) na validação. PARAMETROS: Mercado Sul;dezembro", "Cliente Mercado Sul sem limite em dezembro.", 512},
        {"ORA-20001: pMensagemBDParam;10;Data;31/02", "O campo Data não aceita o valor 31/02.", 10},
        {"ORA-20001: pMensagemBD;13", "Registro bloqueado por outro usuário.", 13},
        {"13", "Registro bloqueado por outro usuário.", 13},
        {"Texto sem código", "inalterado", 0},
    };
    for (const auto& c : casos) {
        servico.Pedidos.clear();
        QString texto = S("inalterado");
        GetTextoErroServidor(S(c.msg), texto);
        EXPECT_EQ(texto, S(c.texto)) << c.msg;
        EXPECT_EQ(servico.Pedidos, c.numero ? std::vector<int>{c.numero} : std::vector<int>{}) << c.msg;
    }
    QString texto;
    // A following ORA-06512 line makes the text after 13 unreadable as a number, and the error
    // escapes as EConvertError.
    EXPECT_THROW(GetTextoErroServidor(S("ORA-20001: pMensagemBD;13\nORA-06512: at line 4"), texto), EConvertError);
}

// ---------------------------------------------------------------- showing errors

TEST_F(Erros, MostraErroHandsTheDialogNumberParametersAndOrigin) {
    // When a number is found, Mensagem is empty and the dialog gets the number. The two parameter
    // forms carry a trailing empty element ({"A", "B", ""}). Unreadable numbers fall back to
    // number 0 with the whole text, and the origin is still read.
    struct Caso {
        const char* msg;
        int numero;
        QStringList params;
        const char* mensagem;
        const char* origem;
    } casos[] = {
        {"ORA-20001: pMensagemBDParam;77;A;B", 77, {"A", "B", ""}, "", " Oracle"},
        {"ORA-20199: Erro (512) ao gravar o pedido PARAMETROS: x;y", 512, {"x", "y", ""}, "", " Oracle"},
        {"ORA-20001: pMensagemBD;1203", 1203, {"<none>"}, "", " Oracle"},
        {"Mensagem do servidor: pMensagemBD;88", 88, {"<none>"}, "", " Server"},
        {"Erro de leitura do arquivo", 0, {"<none>"}, "Erro de leitura do arquivo", " Client"},
        // Unreadable numbers: shown as the plain text, not raised.
        {"ORA-20001: pMensagemBD;abc", 0, {"<none>"}, "ORA-20001: pMensagemBD;abc", " Oracle"},
        {"ORA-20199: falha sem número", 0, {"<none>"}, "ORA-20199: falha sem número", " Oracle"},
    };
    for (const auto& c : casos) {
        servico.Dialogos.clear();
        servico.Resposta = 6;
        EXPECT_EQ(MostraErro(S(c.msg)), 6) << c.msg;
        ASSERT_EQ(servico.Dialogos.size(), 1u) << c.msg;
        const auto& d = servico.Dialogos[0];
        EXPECT_EQ(d.NumeroErro, c.numero) << c.msg;
        EXPECT_EQ(Elementos(d.Parametros), c.params) << c.msg;
        EXPECT_EQ(d.Mensagem, S(c.mensagem)) << c.msg;
        EXPECT_EQ(d.Origem, S(c.origem)) << c.msg;
    }
}

// A bare number reaches the numbered entry, which sets no origin; MostraErroNumeroParam passes its
// parameters through as given.
TEST_F(Erros, MostraErroOfABareNumberShowsThatNumber) {
    servico.Resposta = 7;
    EXPECT_EQ(MostraErro(S("42")), 7);
    ASSERT_EQ(servico.Dialogos.size(), 1u);
    EXPECT_EQ(servico.Dialogos[0].NumeroErro, 42);
    EXPECT_EQ(servico.Dialogos[0].Origem, S(""));  // the numbered entry sets no origin
    EXPECT_EQ(MostraErroNumeroParam(5, Variant::Of({"p"})), 7);
    EXPECT_EQ(Elementos(servico.Dialogos[1].Parametros), QStringList{"p"});
}

// The first MostraErro uses the remembered number 10 and its parameters and then clears them, so
// the second call with the same text shows it plain with number 0.
TEST_F(Erros, CaughtNumberedErrorIsShownOnceWithItsRecord) {
    QString mensagem;
    try {
        throw EOxError::CreateNumero(10, Variant::Of({"Quantidade", "0"}));
    } catch (const EOxError& e) {
        mensagem = e.Message;
    }
    MostraErro(mensagem);
    MostraErro(mensagem);
    ASSERT_EQ(servico.Dialogos.size(), 2u);
    EXPECT_EQ(servico.Dialogos[0].NumeroErro, 10);
    EXPECT_EQ(Elementos(servico.Dialogos[0].Parametros), (QStringList{"Quantidade", "0"}));
    EXPECT_EQ(servico.Dialogos[1].NumeroErro, 0);
    EXPECT_EQ(servico.Dialogos[1].Mensagem, mensagem);
    EXPECT_EQ(UltimoErro, 0);
    EXPECT_TRUE(UltimoErroParametros.IsEmpty());
}

// The remembered error is cleared even when the dialog throws, so a failed dialog does not make
// the next error reuse it.
TEST_F(Erros, RememberedErrorIsClearedAlsoWhenTheDialogFails) {
    class Quebrado : public ServicoGravado {
        int MostraDialogoErro(const TDadosDialogoErro&) override { throw Exception(S("opcode 63 falhou")); }
    } quebrado;
    SetServicoErros(&quebrado);
    UltimoErro = 10;
    UltimoErroParametros = Variant::Of({"a"});
    EXPECT_THROW(MostraErro(S("qualquer")), Exception);
    EXPECT_EQ(UltimoErro, 0);
    EXPECT_TRUE(UltimoErroParametros.IsEmpty());
}

// The not-found text is shown as plain text and never combined with the remembered number 10.
TEST_F(Erros, NotFoundTextIsShownPlainDespiteARememberedError) {
    UltimoErro = 10;
    MostraErro(S("Erro não encontrado!"));
    ASSERT_EQ(servico.Dialogos.size(), 1u);
    EXPECT_EQ(servico.Dialogos[0].NumeroErro, 0);
    EXPECT_EQ(servico.Dialogos[0].Mensagem, S("Erro não encontrado!"));
}

// Each of these texts has a code whose number cannot be read. The remembered error is neither used
// nor kept, and the text is shown with number 0 and no parameters.
TEST_F(Erros, UnreadableNumberIsShownPlainDespiteARememberedError) {
    for (const char* msg : {"ORA-20001: pMensagemBD;abc", "ORA-20001: pMensagemBDParam;x1;A",
                            "ORA-20199: Erro (doze) PARAMETROS: a"}) {
        servico.Dialogos.clear();
        UltimoErro = 10;
        UltimoErroParametros = Variant::Of({"Quantidade", "0"});
        MostraErro(S(msg));
        ASSERT_EQ(servico.Dialogos.size(), 1u) << msg;
        EXPECT_EQ(servico.Dialogos[0].NumeroErro, 0) << msg;
        EXPECT_EQ(servico.Dialogos[0].Mensagem, S(msg)) << msg;
        EXPECT_EQ(Elementos(servico.Dialogos[0].Parametros), QStringList{"<none>"}) << msg;
        EXPECT_EQ(UltimoErro, 0) << msg;
    }
}

// ---------------------------------------------------------------- message box entry

TEST_F(Erros, MensagemDlgPassesEverythingThrough) {
    // The arguments reach the displayer unchanged, with tmConfirmar recorded as 3; the displayer's
    // answer, 7, is returned.
    exibidor.Resposta = 7;
    EXPECT_EQ(MensagemDlg(S("Excluir o registro ?"), tmConfirmar, {bmYes, bmNo}, 500, 80, 1, false), 7);
    ASSERT_EQ(exibidor.Chamadas.size(), 1u);
    const auto& c = exibidor.Chamadas[0];
    EXPECT_EQ(c.Msg, S("Excluir o registro ?"));
    EXPECT_EQ(c.Tipo, 3);
    EXPECT_EQ(c.Botoes, (TBotoesMsg{bmYes, bmNo}));
    EXPECT_EQ(c.HelpCtx, 500);
    EXPECT_EQ(c.Largura, 80);
    EXPECT_EQ(c.Foco, 1);
    EXPECT_FALSE(c.Fechavel);

    // With no displayer installed, MensagemDlg raises EInvalidOperation instead of showing
    // nothing.
    SetExibidorMensagens(nullptr);
    EXPECT_THROW(MensagemDlg(S("x"), tmAtencao, {bmOK}), EInvalidOperation);
}

// The key picks the text after "=". %s takes the parameter only when the parameter is non-empty.
// An unknown key gives "Problema encontrado : \n\r" followed by the key. Each call is type 2 with
// OK alone, closable, and zero help context, width and focus.
TEST_F(Erros, MostraMensagemLista) {
    TStringList lista;
    lista.Add(S("SEM_CAMPO=Selecione um campo."));
    lista.Add(S("NOME_REPETIDO=O nome %s já existe."));
    struct Caso {
        const char* chave;
        const char* parametro;
        const char* esperado;
    } casos[] = {
        {"SEM_CAMPO", "", "Selecione um campo."},
        {"NOME_REPETIDO", "Edit1", "O nome Edit1 já existe."},
        {"NOME_REPETIDO", "", "O nome %s já existe."},
        {"DESCONHECIDA", "x", "Problema encontrado : \n\rDESCONHECIDA"},
    };
    for (const auto& c : casos) {
        exibidor.Chamadas.clear();
        MostraMensagemLista(lista, S(c.chave), S(c.parametro));
        ASSERT_EQ(exibidor.Chamadas.size(), 1u);
        const auto& ch = exibidor.Chamadas[0];
        EXPECT_EQ(ch.Msg, S(c.esperado)) << c.chave;
        EXPECT_EQ(ch.Tipo, 2);
        EXPECT_EQ(ch.Botoes, TBotoesMsg{bmOK});
        EXPECT_EQ(ch.HelpCtx, 0);
        EXPECT_EQ(ch.Largura, 0);
        EXPECT_EQ(ch.Foco, 0);
        EXPECT_TRUE(ch.Fechavel);
    }
    lista.Add(S("NUMERO=Valor %d"));
    // A %d given text fails as EConvertError instead of showing a malformed message.
    EXPECT_THROW(MostraMensagemLista(lista, S("NUMERO"), S("x")), EConvertError);
}

// Out-of-range indices raise EOxError: -1, 5 and 255 for the types, -1 and 11 for the buttons.
TEST_F(Erros, TablesRefuseValuesOutsideThem) {
    EXPECT_EQ(S(InfoTipoMsg(0).Caption), S("Atenção"));
    EXPECT_EQ(InfoTipoMsg(3).Icone, 32514);
    EXPECT_EQ(S(InfoBotaoMsg(bmNoToAll).Caption), S("Não para Todos"));
    EXPECT_EQ(InfoBotaoMsg(bmYesToAll).Resultado, 10);
    for (int t : {-1, 5, 255}) EXPECT_THROW(InfoTipoMsg(t), EOxError) << t;
    for (int b : {-1, 11}) EXPECT_THROW(InfoBotaoMsg(b), EOxError) << b;
}

// With no service installed, the default one answers "Erro <number>" and shows errors through the
// message displayer as type 1 with OK alone.
TEST_F(Erros, DefaultServiceShowsThroughTheMessageBox) {
    SetServicoErros(nullptr);
    EXPECT_EQ(ServicoErros().TextoMensagem(13), S("Erro 13"));
    exibidor.Resposta = 1;
    EXPECT_EQ(MostraErro(S("Disco cheio")), 1);
    EXPECT_EQ(MostraErroNumero(13), 1);
    ASSERT_EQ(exibidor.Chamadas.size(), 2u);
    EXPECT_EQ(exibidor.Chamadas[0].Msg, S("Disco cheio"));
    EXPECT_EQ(exibidor.Chamadas[0].Tipo, 1);
    EXPECT_EQ(exibidor.Chamadas[0].Botoes, TBotoesMsg{bmOK});
    EXPECT_EQ(exibidor.Chamadas[1].Msg, S("Erro 13"));
}

// This program links no widgets: what would go to the main window or to the
// application's exception box still reaches the user, and the program still ends.
TEST_F(Erros, WithoutWindowsDisconnectionAndIncompatibilityStillEndTheProgram) {
    // With no application window, the disconnection notice goes to the error dialog and ExitCode
    // becomes 1. The incompatibility is written to stderr instead, so the dialog count stays at 1,
    // and ExitCode is set back to 0 at the end so later tests start from the same value.
    EXPECT_EQ(Janelas().Aplicacao(), nullptr);
    ExitCode = 0;
    EncerraPorDesconexao(nullptr);  // no main window to tell: no silent abort
    EXPECT_EQ(ExitCode, 1);
    ASSERT_EQ(servico.Dialogos.size(), 1u);
    EXPECT_EQ(servico.Dialogos[0].Mensagem, S("ATENÇÃO!!! Um mecanismo externo desconectou seu usuário.\r\n"
                                              "O SISTEMA SERÁ AGORA ENCERRADO.\r\nInforme o Administrador do Sistema."));

    ExitCode = 0;
    testing::internal::CaptureStderr();
    VerificaIncompatibilidade(Exception(S("Cliente 7.1 com incompatibilidade de versão")));
    const std::string saida = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ExitCode, 1);
    EXPECT_NE(saida.find("Cliente 7.1 com incompatibilidade de vers"), std::string::npos) << saida;
    EXPECT_EQ(servico.Dialogos.size(), 1u);
    ExitCode = 0;
}

}  // namespace
