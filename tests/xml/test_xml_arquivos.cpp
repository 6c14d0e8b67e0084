// Files on disk: stable round trips and documents written by another tool.
#include "framework/services/XMLCursor.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a caller's isEmpty check also covers a
// file that was never written.
QByteArray ler(const QString& nome) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

TEST(XMLArquivos, CarregarEditarSalvarEhEstavelByteAByte) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.xml")), b = dir.filePath(QStringLiteral("b.xml")),
                  c = dir.filePath(QStringLiteral("c.xml"));
    // The loaded text declares ISO-8859-1 and contains an &amp; entity, so the saves below have to
    // keep that encoding and re-escape the ampersand.
    IXMLCursor doc = TXMLCursor::Create();
    doc->LoadXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GRADE versao=\"2\">"
                                "<COLUNA nome=\"CTO_ST_NUMERO\"><TITULO>Número</TITULO><LARGURA>80</LARGURA></COLUNA>"
                                "<COLUNA nome=\"CLI_ST_NOME\"><TITULO>D'Ávila &amp; Conceição</TITULO></COLUNA></GRADE>"));
    doc->Save(a);
    // Select and edit, then save again: a second load and save of that changes nothing.
    IXMLCursor colunas = TXMLCursor::Create();
    colunas->Load(a);
    // The predicate picks the one column by its nome attribute. SetValue then acts relative to
    // that column and replaces its LARGURA text.
    IXMLCursor larg = colunas->Select(QStringLiteral("COLUNA[@nome='CTO_ST_NUMERO']"));
    ASSERT_EQ(larg->Count(), 1);
    larg->SetValue(QStringLiteral("LARGURA"), QStringLiteral("120"));
    colunas->Save(b);
    IXMLCursor denovo = TXMLCursor::Create();
    denovo->Load(b);
    denovo->Save(c);
    // b is the first save after an edit and c is a plain load-and-save of b. Identical bytes mean
    // that loading and saving no longer changes anything.
    const QByteArray bb = ler(b), cb = ler(c);
    ASSERT_FALSE(bb.isEmpty());
    EXPECT_EQ(bb, cb);
    // COLUNA[2] is positional and counts from 1. GetValue returns the decoded text, so &amp; reads
    // back as a plain &.
    EXPECT_EQ(denovo->Select(QStringLiteral("COLUNA[2]"))->GetValue(QStringLiteral("TITULO")), QStringLiteral("D'Ávila & Conceição"));
    EXPECT_EQ(denovo->Select(QStringLiteral("COLUNA[1]"))->GetValue(QStringLiteral("LARGURA")), QStringLiteral("120"));
    // The file keeps its single-byte encoding: the accented letters are one byte each.
    EXPECT_TRUE(bb.contains("N\xFAmero")) << bb.constData();
}

// Writes one UTF-8 file, then runs xmllint (the libxml2 command-line tool) to produce indented,
// Latin-1, UTF-16, and CDATA-free, blank-free variants of it. Every variant must read back to the
// same names and values. xmllint must be on the PATH, must finish within 30 seconds and must exit
// with 0, otherwise the case stops at the ASSERT.
TEST(XMLArquivos, DocumentosDeOutraFerramentaSaoLidos) {
    QTemporaryDir dir;
    const QString origem = dir.filePath(QStringLiteral("origem.xml"));
    {
        QFile f(origem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG><SERVIDOR ATIVO=\"S\"><NOME>São Paulo</NOME>"
                "<PORTA>8090</PORTA></SERVIDOR><!-- comentário --><FILTRO><![CDATA[a < b && c]]></FILTRO></CONFIG>\n");
    }
    const struct {
        const char* nome;
        QStringList args;
    } casos[] = {
        {"formatado.xml", {QStringLiteral("--format")}},
        {"latin1.xml", {QStringLiteral("--encode"), QStringLiteral("ISO-8859-1")}},
        {"utf16.xml", {QStringLiteral("--encode"), QStringLiteral("UTF-16")}},
        {"sem_cdata.xml", {QStringLiteral("--nocdata"), QStringLiteral("--noblanks")}},
    };
    for (const auto& c : casos) {
        const QString destino = dir.filePath(QString::fromLatin1(c.nome));
        QProcess p;
        // casos is const, so its args are copied into a new QStringList before the output and
        // input file names are appended.
        p.start(QStringLiteral("xmllint"), QStringList(c.args) << QStringLiteral("--output") << destino << origem);
        ASSERT_TRUE(p.waitForFinished(30000)) << "xmllint did not finish";
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        IXMLCursor doc = TXMLCursor::Create();
        doc->Load(destino);
        // The root name comes out as CONFIG in every variant, whatever declaration, indentation or
        // comment surrounds it.
        EXPECT_EQ(doc->GetName(), QStringLiteral("CONFIG")) << c.nome;
        IXMLCursor serv = doc->Select(QStringLiteral("SERVIDOR[@ATIVO='S']"));
        ASSERT_EQ(serv->Count(), 1) << c.nome;
        EXPECT_EQ(serv->GetValue(QStringLiteral("NOME")), QStringLiteral("São Paulo")) << c.nome;
        EXPECT_EQ(serv->GetValue(QStringLiteral("PORTA")), QStringLiteral("8090")) << c.nome;
        // After --nocdata the filter is stored as escaped text instead of CDATA. GetValue has to
        // return the same decoded string either way.
        EXPECT_EQ(doc->GetValue(QStringLiteral("FILTRO")), QStringLiteral("a < b && c")) << c.nome;
    }
}
