// A small script engine of the tests, plugged in through the interpreter
// contract: it records what the form registers and loads, answers events
// from a table, and calls a registered function as a script line would.
#pragma once

#include "framework/services/cOxFastScriptAbs.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>

// Each registration from the form is recorded in call order, and each function is also kept by
// name so Chama can later run it as the script would.
class TfsScriptTeste : public TfsScript {
public:
    std::vector<String> Metodos;
    std::vector<classes::TComponent*> Forms;
    std::map<String, rtl::Variant> Constantes;
    std::vector<std::pair<String, String>> Classes;
    std::map<String, TfsCallMethodEvent> Chamadas;  // by upper-cased function name
    String Erro;

    // Compiling succeeds exactly when Erro is empty, and a failed compile reports the fixed
    // position "3:5" beside Erro as its message.
    bool Compile() override { return Erro.isEmpty(); }
    String ErrorMsg() const override { return Erro; }
    String ErrorPos() const override { return Erro.isEmpty() ? String() : QStringLiteral("3:5"); }
    void AddForm(classes::TComponent* Form) override { Forms.push_back(Form); }
    // Every registration must use the forms category, or the expectation fails in the running
    // test.
    void AddMethod(const String& Syntax, TfsCallMethodEvent CallEvent, const String& Category) override {
        EXPECT_EQ(Category, QStringLiteral("ctForms"));
        Metodos.push_back(Syntax);
        // The name is the text after the first space, cut at the first '(', ':' or ';'; "function
        // Soma(A: Integer): Integer" gives "Soma" and "procedure Limpa;" gives "Limpa", kept as
        // "SOMA" and "LIMPA". A second method of the same name replaces the first callback.
        const String nome = Syntax.section(QLatin1Char(' '), 1).section(QRegularExpression(QStringLiteral("[(:;]")), 0, 0);
        Chamadas[nome.trimmed().toUpper()] = std::move(CallEvent);
    }
    // Every constant must be declared Integer; a repeated name keeps only the last value.
    void AddConst(const String& Name, const String& Type, const rtl::Variant& Value) override {
        EXPECT_EQ(Type, QStringLiteral("Integer"));
        Constantes[Name] = Value;
    }
    // Classes are kept by their registered name and the ancestor text, in registration order,
    // duplicates included.
    void AddClass(const classes::TClassInfo* Class, const String& Ancestor) override {
        Classes.emplace_back(QString::fromLatin1(Class->Name), Ancestor);
    }
    // What a script line "Nome(parametros)" does.
    rtl::Variant Chama(const String& Nome, std::vector<rtl::Variant> Parametros) {
        // Both sides are upper-cased, so "soma", "Soma" and "SOMA" reach the same registered
        // callback.
        auto it = Chamadas.find(Nome.toUpper());
        if (it == Chamadas.end()) throw rtl::Exception(QStringLiteral("function not registered: ") + Nome);
        // The callback gets no instance and an empty class name, as a free script function would,
        // with the name as the caller wrote it.
        return it->second(nullptr, String(), Nome, Parametros);
    }
};

// A script component that records what the form asks of it and answers function calls from a
// shared table; the statics outlive each instance so tests can look after the forms are gone.
class TScriptTeste : public ToxFastScriptAbs {
    OX_OBJECT(TScriptTeste, ToxFastScriptAbs)
public:
    // The compile error is read once here, so changing ErroCompilacao later affects only scripts
    // made afterwards.
    explicit TScriptTeste(classes::TComponent* AOwner = nullptr) : ToxFastScriptAbs(AOwner) { Fs.Erro = ErroCompilacao(); }
    // The destructor appends the component's name, letting a test see which scripts were freed and
    // in what order.
    ~TScriptTeste() override { Destruidos().push_back(Name()); }

    TfsScriptTeste Fs;
    TfsScript* Script() override { return &Fs; }
    String NomeCarregado, TextoCarregado, Vinculados;
    bool Preparado = false;
    classes::TComponent* FormDefinido = nullptr;

    // A set failure message is thrown before anything is recorded, so a refused load leaves the
    // loaded name, text and lines as they were.
    void CarregaTexto(const String& Nome, const String& Texto) override {
        if (!FalhaCarga().isEmpty()) throw rtl::Exception(FalhaCarga());
        NomeCarregado = Nome;
        TextoCarregado = Texto;
        Fs.Lines.SetText(Texto);
    }
    // Events take no parameters here; each call is logged by name, and a name with no entry in
    // Respostas returns an empty Variant.
    rtl::Variant ExecutaFuncao(const String& Nome, std::vector<rtl::Variant>& Params) override {
        EXPECT_TRUE(Params.empty());
        Eventos().push_back(Nome);
        auto it = Respostas().find(Nome);
        return it == Respostas().end() ? rtl::Variant() : it->second;
    }
    void Prepara() override { Preparado = true; }
    void DefineForm(classes::TComponent* Form) override { FormDefinido = Form; }
    void AdicionaVinculados(const String& Texto) override { Vinculados = Texto; }
    // The component argument is ignored and the lines are replaced with a fixed, empty OnFormShow
    // procedure.
    void GeraScriptPadrao(classes::TComponent*) override {
        Fs.Lines.SetText(QStringLiteral("procedure OnFormShow;\nbegin\nend;"));
    }

    // Every event fired on any test script, in order (they outlive the forms).
    static std::vector<String>& Eventos() {
        static std::vector<String> e;
        return e;
    }
    // Return values of the script functions, by function name, shared by all test scripts.
    static std::map<String, rtl::Variant>& Respostas() {
        static std::map<String, rtl::Variant> r;
        return r;
    }
    // The compile error of every script made from now on ('' compiles).
    static String& ErroCompilacao() {
        static String e;
        return e;
    }
    // A text the engine refuses to load, with this message.
    static String& FalhaCarga() {
        static String f;
        return f;
    }
    // Names of the test scripts destroyed so far, in destruction order.
    static std::vector<String>& Destruidos() {
        static std::vector<String> d;
        return d;
    }
};

// The engine's script class under the name the syntax check looks for.
class TOxFastScript : public TScriptTeste {
    OX_OBJECT(TOxFastScript, TScriptTeste)
public:
    using TScriptTeste::TScriptTeste;
};

// An interpreter whose formula editor needs no user: it records each request and answers with
// TextoNovo.
class TInterpretadorTeste : public ToxFastScriptInterpretadorAbs {
    OX_OBJECT(TInterpretadorTeste, ToxFastScriptInterpretadorAbs)
public:
    using ToxFastScriptInterpretadorAbs::ToxFastScriptInterpretadorAbs;
    void SetDadosAtual(ToxDadosFS* Value) override { FDadosAtual = Value; }
    // Editing must happen while the base's EditandoScript flag is set; the old formula is recorded
    // with its name before being replaced, and the edit always reports success.
    bool EditaFormula(classes::TObject*, ToxDadosFS*, const String& Nome, String& Formula, bool) override {
        EXPECT_TRUE(EditandoScript);
        Editados().emplace_back(Nome, Formula);
        Formula = TextoNovo();
        return true;
    }
    static std::vector<std::pair<String, String>>& Editados() {
        static std::vector<std::pair<String, String>> e;
        return e;
    }
    static String& TextoNovo() {
        static String t;
        return t;
    }
};

// Plugs the test engine in for the lifetime of the guard.
class MotorScriptTeste {
public:
    // Members are initialised before the body runs, so the saved class infos are the ones in place
    // before this guard swaps in the test classes.
    MotorScriptTeste() : script_(ClasseScript), inter_(ClasseInterpretador) {
        // Registering the classes lets the framework create them from the class infos set just
        // below.
        classes::RegisterComponentClass<TScriptTeste>();
        classes::RegisterComponentClass<TInterpretadorTeste>();
        ClasseScript = TScriptTeste::StaticClassInfo();
        ClasseInterpretador = TInterpretadorTeste::StaticClassInfo();
        // All shared logs and settings start empty, so no test sees events, answers, compile
        // errors or load failures left by an earlier one.
        TScriptTeste::Eventos().clear();
        TScriptTeste::Respostas().clear();
        TScriptTeste::Destruidos().clear();
        TScriptTeste::FalhaCarga().clear();
        TScriptTeste::ErroCompilacao().clear();
        TInterpretadorTeste::Editados().clear();
    }
    // Only the previous script and interpreter classes are put back; the shared logs keep what
    // this guard's test recorded.
    ~MotorScriptTeste() {
        ClasseScript = script_;
        ClasseInterpretador = inter_;
    }

private:
    const classes::TClassInfo* script_;
    const classes::TClassInfo* inter_;
};
