// What the data form tests share: the framework's message box answering from
// a queue, a client dataset on a table of the stand-in, and the fixture that
// starts the stand-ins program and points the general module at it.
#pragma once

#include "framework/forms/uFormPadrao.h"
#include "framework/services/cUtilErros.h"
#include "tests/dm_geral/ServidorGeral.h"
#include "ui/MsgCtrls.h"

#include <vector>

// The framework's message box, answering from a queue and recording every text.
class CaixaTeste : public IExibidorMensagens {
public:
    std::vector<rtl::String> Textos;
    std::vector<int> Respostas;  // given in order; mrYes when exhausted
    int ExibeMessageDlg(const rtl::String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
        Textos.push_back(Msg);
        if (Respostas.empty()) return ui::mrYes;
        const int r = Respostas.front();
        Respostas.erase(Respostas.begin());
        return r;
    }
};

inline TOxClientDataSet* ConjuntoTeste(classes::TComponent* dono, const char* nome, const char* tabela) {
    auto* ds = new TOxClientDataSet(dono);
    ds->SetName(QString::fromLatin1(nome));
    ds->SetServidorRemoto(DM_Geral->Rs_Orvex2000);
    ds->TableOwner = QStringLiteral("OXGLO");
    ds->TableName = QString::fromLatin1(tabela);
    return ds;
}

// A data form over one table of the stand-in, through the query given (empty:
// the whole table), named before the form is created.
class TFormTabela : public TFormPadrao {
public:
    static inline QString Tabela, Sql;
    static inline bool RepeteNoErro = false;  // a form that asks for the apply again on any failure
    explicit TFormTabela(classes::TComponent* AOwner = nullptr) : TFormPadrao(AOwner) {
        SetName(QStringLiteral("FormTabela"));
        CL_Tabela_ = ConjuntoTeste(this, "CL_Tabela_", Tabela.toLatin1().constData());
        if (!Sql.isEmpty()) CL_Tabela_->SQL().SetText(Sql);
        Ds_Tabela = new TOxDataSource(this);
        Ds_Tabela->SetName(QStringLiteral("Ds_Tabela"));
        Ds_Tabela->SetDataSet(CL_Tabela_);
    }
    TOxClientDataSet* CL_Tabela_;
    TOxDataSource* Ds_Tabela;

protected:
    bool ErroGravacao(const rtl::Exception& E) override { return RepeteNoErro ? false : TFormPadrao::ErroGravacao(E); }
    void FormCreate(classes::TObject* Sender) override {
        TFormPadrao::FormCreate(Sender);
        CL_Tabela_->Open();
        RegistraDataSources({Ds_Tabela});
    }
};

// Two equal notes in a table without a unique key (only a count tells a new
// one apart), and a city nobody lives in (so that it can go).
inline void SemeiaTabelasDeQueda(ProcessoStandins& s) {
    ASSERT_EQ(s.Comando(QStringLiteral(
                  "sql CREATE TABLE OXGLO.GLO_ANOTACAO (ANO_ST_TEXTO VARCHAR(60) NOT NULL, ANO_IN_QTDE NUMBER(9))")),
              QStringLiteral("FEITO"));
    ASSERT_EQ(s.Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_ANOTACAO VALUES ('Lembrete', 1), ('Lembrete', 1)")),
              QStringLiteral("FEITO"));
    ASSERT_EQ(s.Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (9, 'Sem uso', 'SP', NULL)")),
              QStringLiteral("FEITO"));
}

class ServidorFormPadrao : public ServidorGeral {
protected:
    void SetUp() override {
        ServidorGeral::SetUp();
        ModoSemInterface = false;
        InicializaFormORVEX();
        antes_ = ExibidorMensagens();
        SetExibidorMensagens(&caixa);
        Inicia();
        DM_Geral = modulo.get();
        AnoPeriodo = 2026;
        MesPeriodo = 2;
    }
    // Subclasses free their forms first.
    void TearDown() override {
        DM_Geral = nullptr;
        SetExibidorMensagens(antes_);
        FinalizaFormORVEX();
        ServidorGeral::TearDown();
    }
    CaixaTeste caixa;
    IExibidorMensagens* antes_ = nullptr;
};

// The data form fixture over the tables of SemeiaTabelasDeQueda.
class ServidorComQuedas : public ServidorFormPadrao {
protected:
    void SetUp() override {
        ServidorFormPadrao::SetUp();
        if (HasFatalFailure()) return;
        SemeiaTabelasDeQueda(*standins);
    }
};
