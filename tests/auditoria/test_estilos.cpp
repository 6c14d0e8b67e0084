// The shared style repository and the audit module's field texts and
// defaults, on datasets filled in memory (no server involved).
#include "ServidorAuditoria.h"

#include "data/DataPacket.h"

#include <set>

namespace {

// Adds nothing to ServidorAuditoria and, unlike FiltroNoServidor and Visualizador, never calls
// Inicia, so its tests work only on datasets and components built in memory.
class SemServidor : public ServidorAuditoria {};

// The repository must hold exactly 127 styles, and the names the views look up must resolve with
// the colours and font style they are expected to carry.
TEST_F(SemServidor, RepositorioTem127EstilosComNomesUnicos) {
    ASSERT_NE(DM_Styles, nullptr);
    TcxStyleRepository* r = DM_Styles->OxcxStyleRepository;
    ASSERT_EQ(r->Count(), 127);
    std::set<QString> nomes;
    // Names are upper-cased before going into the set, so two styles differing only in letter case
    // collapse into one entry and the size check fails; names must be unique regardless of case.
    for (int i = 0; i < r->Count(); ++i) nomes.insert(r->Items(i)->Name().toUpper());
    EXPECT_EQ(nomes.size(), 127u);
    // Named by the grids and views that take their styles from the module.
    for (const char* n : {"cxStyleRed", "cxStyleBlue", "cxStyleFundoYellow", "cxStyleItalico", "cxStyleNivelSintetico",
                          "cs_DefaultDefaultIta", "cs_InfobkDefault"})
        EXPECT_NE(DM_Styles->Estilo(QString::fromLatin1(n)), nullptr) << n;
    // Estilo finds a style by its name and, as the last check shows, returns nullptr for a name
    // that is not in the repository.
    TcxStyle* vermelho = DM_Styles->Estilo(QStringLiteral("cxStyleRed"));
    EXPECT_EQ(vermelho->TextColor, ui::clRed);
    // Only the text is red; the background stays at the default colour.
    EXPECT_EQ(vermelho->Color, ui::clDefault);
    TcxStyle* fundo = DM_Styles->Estilo(QStringLiteral("cxStyleFundoYellow"));
    EXPECT_EQ(fundo->Color, ui::clYellow);
    // FontStyle is a set, compared with a set holding italic alone, so a style that was also bold
    // or underlined would fail.
    EXPECT_EQ(DM_Styles->Estilo(QStringLiteral("cxStyleItalico"))->FontStyle, static_cast<ui::TFontStyles>(ui::fsItalic));
    EXPECT_EQ(DM_Styles->Estilo(QStringLiteral("naoExiste")), nullptr);
}

// A packet of the changed fields as the audit server sends it.
Variant pacoteDados(const std::vector<std::pair<String, String>>& operacoes) {
    // Both fields are strings of size 50, field name first and operation second, which is the
    // order of the two values in each row below.
    data::TDataPacket p;
    for (const char* n : {"OCO_ST_CAMPO", "OCO_ST_OPERACAO"}) {
        data::TPacketField f;
        f.Name = QString::fromLatin1(n);
        f.DataType = data::ftString;
        f.Size = 50;
        p.Fields.push_back(f);
    }
    int64_t id = 0;
    for (const auto& [campo, op] : operacoes) {
        data::TPacketRow r;
        r.RowId = ++id;
        // A null operation string becomes a null Variant, not empty text, so the last case of the
        // operation test checks a truly null field.
        r.Values = {Variant(campo), op.isNull() ? Variant::Null() : Variant(op)};
        p.Rows.push_back(r);
    }
    return p.ToVariant();
}

TEST_F(SemServidor, OperacaoMostraSeuTexto) {
    const std::vector<std::pair<String, String>> casos{{QStringLiteral("D"), QStringLiteral("Exclusão")},
                                                       {QStringLiteral("I"), QStringLiteral("Inclusão")},
                                                       {QStringLiteral("U"), QStringLiteral("Alteração")},
                                                       {QStringLiteral("Ux"), QStringLiteral("Alteração")},
                                                       {QStringLiteral("X"), QStringLiteral("Desconhecido")},
                                                       {String(), String()}};
    std::vector<std::pair<String, String>> linhas;
    // Every row uses the same field name and only the operation varies; the i-th row read back is
    // checked against the i-th case, so the dataset must keep the packet's row order.
    for (const auto& c : casos) linhas.emplace_back(QStringLiteral("C"), c.first);
    TOxClientDataSet* d = DM_Auditoria->CL_DadosOcorrencia_;
    d->SetData(pacoteDados(linhas));
    int i = 0;
    for (d->First(); !d->Eof(); d->Next(), ++i)
        EXPECT_EQ(d->FieldByName(QStringLiteral("OCO_ST_OPERACAO"))->DisplayText(), casos[static_cast<size_t>(i)].second)
            << casos[static_cast<size_t>(i)].first.toStdString();
    // Confirms the loop saw one row per case, none lost or added.
    EXPECT_EQ(i, static_cast<int>(casos.size()));
    EXPECT_EQ(d->FieldByName(QStringLiteral("OCO_ST_OPERACAO"))->DisplayLabel(), QStringLiteral("Operação"));
}

// Posting a key field with AUDITAR N stores S and shows one message; a key already audited, or a
// non-key field set to N, posts unchanged and silently. Editing a key row to N later gives the
// same correction as an error message.
TEST_F(SemServidor, ChaveNaoAuditadaPassaAAuditadaComAviso) {
    TOxClientDataSet* d = DM_Auditoria->CL_CamposProcesso_;
    // The field definitions are replaced by three string fields, so the dataset holds only the
    // rows appended here.
    d->FieldDefs().Clear();
    d->FieldDefs().Add(QStringLiteral("CAMPO"), data::ftString, 30);
    d->FieldDefs().Add(QStringLiteral("PRIMARY_KEY"), data::ftString, 1);
    d->FieldDefs().Add(QStringLiteral("AUDITAR"), data::ftString, 1);
    d->CreateDataSet();
    struct Caso {
        const char* Chave;
        const char* Auditar;
        const char* Gravado;
        bool Aviso;
    };
    for (const Caso& c : {Caso{"S", "N", "S", true}, Caso{"S", "S", "S", false}, Caso{"N", "N", "N", false}}) {
        // Cleared per case so the count reflects only this Post.
        mensagens.Textos.clear();
        d->Append();
        d->FieldByName(QStringLiteral("PRIMARY_KEY"))->SetAsString(QString::fromLatin1(c.Chave));
        d->FieldByName(QStringLiteral("AUDITAR"))->SetAsString(QString::fromLatin1(c.Auditar));
        d->Post();
        EXPECT_EQ(d->FieldByName(QStringLiteral("AUDITAR"))->AsString(), QString::fromLatin1(c.Gravado));
        EXPECT_EQ(mensagens.Textos.size(), c.Aviso ? 1 : 0);
    }
    d->First();
    // Moving to the first row, a key row with S stored, shows nothing; only the Post after the
    // edit does.
    EXPECT_EQ(mensagens.Textos.size(), 0);
    d->Edit();
    d->FieldByName(QStringLiteral("AUDITAR"))->SetAsString(QStringLiteral("N"));
    d->Post();
    ASSERT_EQ(mensagens.Textos.size(), 1);
    EXPECT_EQ(mensagens.Textos[0],
              QStringLiteral("Os campos que compõem a chave primária da tabela precisam ser auditados obrigatoriamente!"));
    EXPECT_EQ(mensagens.Tipos[0], tmErro);
    EXPECT_EQ(d->FieldByName(QStringLiteral("AUDITAR"))->AsString(), QStringLiteral("S"));
    // The copy filtered to the audited non-key fields.
    EXPECT_EQ(DM_Auditoria->CL_CamposProcessoBkp_->Filter(), QStringLiteral("AUDITAR = 'S' and PRIMARY_KEY = 'N'"));
    EXPECT_TRUE(DM_Auditoria->CL_CamposProcessoBkp_->Filtered());
}

// The styles module must be registered before the audit module, and the audit module's remote
// server is named but not connected; each row of the table below ties a client dataset to its data
// source, provider, owner.table and key fields.
TEST_F(SemServidor, ModulosCriadosSemConectar) {
    // Both start at -1; since estilos must be 0 or more and auditoria greater than it, a missing
    // audit module also fails.
    int estilos = -1, auditoria = -1;
    for (int i = 0; i < classes::DataModuleCount(); ++i) {
        if (classes::DataModuleAt(i) == DM_Styles) estilos = i;
        if (classes::DataModuleAt(i) == DM_Auditoria) auditoria = i;
    }
    EXPECT_GE(estilos, 0);
    EXPECT_GT(auditoria, estilos);
    EXPECT_EQ(DM_Auditoria->Rs_Auditoria->ServerName, QStringLiteral("SrvOrvexAuditoria.DM_Auditoria_Server"));
    EXPECT_FALSE(DM_Auditoria->Rs_Auditoria->Connected());
    struct Caso {
        const char* DataSet;
        const char* Fonte;
        const char* Provider;
        const char* Tabela;
        const char* Chave;
    };
    for (const Caso& c : {Caso{"CL_Processos_", "Ds_Processos_", "Pr_Processos_", "OXADT.ADT_PROCESSO", "ADP_IN_CODIGO"},
                          Caso{"CL_Ocorrencia_", "Ds_Ocorrencia_", "Pr_Ocorrencia_", "OXADT.ADT_OCORRENCIA",
                               "ADP_IN_CODIGO;ADO_IN_OCORRENCIA"},
                          Caso{"CL_CamposFiltro_", "Ds_CamposFiltro_", "Pr_CamposFiltro_", "OXADT.ADT_PROCESSOFILTROCAMPO",
                               "ADP_IN_CODIGO;APF_ST_FILTROTABELACAMPO"},
                          Caso{"CL_FiltraCamposProcesso_", "Ds_FiltraCamposProcesso_", "Pr_ProcessoCampos_",
                               "OXADT.ADT_PROCESSOCAMPO", "ADP_IN_CODIGO;ADC_ST_TABELA;ADC_ST_CAMPO"},
                          Caso{"CL_ListaCamposFiltro_", "Ds_ListaCamposFiltro_", "Pr_ListaCamposFiltro_",
                               "OXADT.ADT_PROCESSOCAMPO", "ADP_IN_CODIGO;ADC_ST_TABELA;ADC_ST_CAMPO"},
                          Caso{"CL_TabelaOracle_", "Ds_TabelaOracle_", "Pr_TabelaOracle_", "SYS.ALL_TABLES", "OWNER;TABLE_NAME"},
                          Caso{"CL_FiltraCamposTabela_", "Ds_FiltraCamposTabela_", "Pr_FiltraCamposTabela_",
                               "SYS.ALL_TAB_COLUMNS", ""},
                          Caso{"CL_ListaOcorrencias_", "Ds_ListaOcorrencias_", "", "OXADT.ADT_OCORRENCIA", ""},
                          Caso{"CL_DadosOcorrencia_", "Ds_DadosOcorrencia_", "", ".", ""},
                          Caso{"CL_Filtro_", "Ds_Filtro_", "", ".", ""}}) {
        auto* d = dynamic_cast<TOxClientDataSet*>(DM_Auditoria->FindComponent(QString::fromLatin1(c.DataSet)));
        ASSERT_NE(d, nullptr) << c.DataSet;
        auto* f = dynamic_cast<TOxDataSource*>(DM_Auditoria->FindComponent(QString::fromLatin1(c.Fonte)));
        ASSERT_NE(f, nullptr) << c.Fonte;
        EXPECT_EQ(f->DataSet(), d);
        EXPECT_EQ(d->ProviderName(), QString::fromLatin1(c.Provider)) << c.DataSet;
        // Owner and table are joined by a dot, so an expected "." means both are empty, as for the
        // two datasets without a provider.
        EXPECT_EQ(d->TableOwner + QLatin1Char('.') + d->TableName, QString::fromLatin1(c.Tabela)) << c.DataSet;
        EXPECT_EQ(d->PkFields(), QString::fromLatin1(c.Chave)) << c.DataSet;
    }
}

}  // namespace
