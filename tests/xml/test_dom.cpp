/*
 * Exercises the xml::Document and xml::Node wrapper directly. A parse failure is expected to throw
 * EParseError carrying a code, a reason, a line, a column and the text of the failing source line,
 * and to leave the previously loaded tree in place. Loaded whitespace-only text is dropped unless
 * xml:space="preserve" applies. Serialisation escapes markup characters, keeps non-ASCII
 * characters as characters, and ends a document's xml() with CR LF. Node lists stay live, removed
 * nodes stay usable through their handles, invalid operations throw EDOMError without changing
 * anything, and saving keeps the declared encoding.
 */
#include "xml/Dom.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using xml::Document;
using xml::Node;

namespace {
// Creates a document and loads the text. Any parse exception propagates to the caller.
Document parsed(const QString& text) {
    Document d = Document::create();
    d.loadXML(text);
    return d;
}
}  // namespace

TEST(Dom, ParseErrorCarriesReasonPositionAndLine) {
    const struct { const char* text; int line; const char* source; } cases[] = {
        {"<a><b></a>", 1, "<a><b></a>"},
        {"<a>\r\n  <b>\r\n  </c>\r\n</a>", 3, "  </c>"},
        {"<a x='1' x='2'/>", 1, "<a x='1' x='2'/>"},
        {"", 1, ""},
        {"<a/><b/>", 1, "<a/><b/>"},
    };
    for (const auto& c : cases) {
        // Each case starts from a loaded "<keep/>" so the check after the try can see whether the
        // failed load replaced it.
        Document d = parsed(QStringLiteral("<keep/>"));
        try {
            d.loadXML(QString::fromUtf8(c.text));
            // Reached only when loadXML did not throw, which makes the case fail.
            ADD_FAILURE() << c.text;
        } catch (const xml::EParseError& e) {
            EXPECT_GT(e.ErrorCode, 0) << c.text;
            EXPECT_FALSE(e.Reason.isEmpty()) << c.text;
            EXPECT_EQ(e.Line, c.line) << c.text;
            EXPECT_GE(e.Column, 1) << c.text;
            EXPECT_EQ(e.SourceText, QString::fromUtf8(c.source)) << c.text;
        }
        // A failed load leaves the document as it was.
        EXPECT_EQ(d.xml(), QStringLiteral("<keep/>\r\n")) << c.text;
    }
}

TEST(Dom, BlankTextIsDroppedUnlessPreserved) {
    // Only the indentation between elements and the blank text inside <e> are dropped. That leaves
    // <a> with three children. The text " x " survives because it is not all blanks, and the
    // single space in <c> survives because of xml:space.
    Document d = parsed(QStringLiteral("<a>\n  <b> x </b>\n  <c xml:space=\"preserve\"> </c>\n  <e>  </e>\n</a>"));
    EXPECT_EQ(d.documentElement().childNodes().count(), 3);
    EXPECT_EQ(d.selectNodes(QStringLiteral("/a/b")).item(0).text(), QStringLiteral(" x "));
    EXPECT_EQ(d.selectNodes(QStringLiteral("/a/c")).item(0).text(), QStringLiteral(" "));
    EXPECT_EQ(d.selectNodes(QStringLiteral("/a/e")).item(0).childNodes().count(), 0);
}

TEST(Dom, SerialisesEscapedUnicodeAndKinds) {
    // Builds the tree by hand. Text escapes <, & and >; an attribute value also escapes the double
    // quote. ç and ã are written as themselves, and the CDATA content is written raw.
    Document d = Document::create();
    Node root = d.asNode().appendChild(d.createElement(QStringLiteral("r")));
    Node t = root.appendChild(d.createElement(QStringLiteral("t")));
    t.setText(QStringLiteral("a<b&c> ação"));
    t.setAttribute(QStringLiteral("v"), QStringLiteral("\"ç\" & <"));
    root.appendChild(d.createCDATASection(QStringLiteral("<raw>")));
    EXPECT_EQ(d.xml(), QStringLiteral("<r><t v=\"&quot;ç&quot; &amp; &lt;\">a&lt;b&amp;c&gt; ação</t><![CDATA[<raw>]]></r>\r\n"));
    // An attribute node serialises as name="value", with no trailing CR LF.
    EXPECT_EQ(t.selectSingleNode(QStringLiteral("@v")).xml(), QStringLiteral("v=\"&quot;ç&quot; &amp; &lt;\""));
    EXPECT_EQ(root.childNodes().item(1).nodeName(), QStringLiteral("#cdata-section"));
    // Text set literally: no entity is interpreted.
    t.setText(QStringLiteral("&amp;"));
    EXPECT_EQ(t.text(), QStringLiteral("&amp;"));
}

TEST(Dom, ListsAreLiveAndRemovedNodesStayUsable) {
    // kids and bs are taken before the edits. Their counts follow the removal and the later
    // append, so both lists re-read the tree each time rather than keeping a copy.
    Document d = parsed(QStringLiteral("<a><b n='1'/><b n='2'/><c/></a>"));
    Node a = d.documentElement();
    xml::NodeList kids = a.childNodes();
    xml::NodeList bs = a.selectNodes(QStringLiteral("b"));
    ASSERT_EQ(kids.count(), 3);
    ASSERT_EQ(bs.count(), 2);
    Node first = bs.item(0);
    first.remove();
    EXPECT_EQ(kids.count(), 2);
    EXPECT_EQ(bs.count(), 1);
    a.appendChild(d.createElement(QStringLiteral("b")));
    EXPECT_EQ(bs.count(), 2);
    EXPECT_EQ(first.getAttribute(QStringLiteral("n")), QStringLiteral("1"));
    // The removed node keeps its own attribute but no longer has a parent.
    EXPECT_TRUE(first.parentNode().isNull());
    // The load replaces the tree and the document handle is then dropped, yet a and first still
    // reach the old tree. a's count of 3 comes from its original <b n='2'/> and <c/> plus the
    // appended <b>.
    d.loadXML(QStringLiteral("<z/>"));
    d = Document();
    // The node keeps its tree alive after the document handle and a reload.
    EXPECT_EQ(first.xml(), QStringLiteral("<b n=\"1\"/>"));
    EXPECT_EQ(a.childNodes().count(), 3);
}

TEST(Dom, RefusesWhatTheTreeCannotHold) {
    Document d = parsed(QStringLiteral("<a>t</a>"));
    Node a = d.documentElement();
    Node text = a.childNodes().item(0);
    Document other = Document::create();
    // Each lambda must throw EDOMError. The cases are: a name containing '/', an empty name, an
    // attribute on a text node, a child under a text node, a second root element, a node made by
    // another document, a malformed path, and an expression such as count(*) that does not select
    // nodes.
    const std::function<void()> cases[] = {
        [&] { d.createElement(QStringLiteral("a/b")); },
        [&] { d.createElement(QString()); },
        [&] { text.setAttribute(QStringLiteral("x"), QStringLiteral("1")); },
        [&] { text.appendChild(d.createElement(QStringLiteral("x"))); },
        [&] { d.asNode().appendChild(d.createElement(QStringLiteral("second"))); },
        [&] { a.appendChild(other.createElement(QStringLiteral("x"))); },
        [&] { a.selectNodes(QStringLiteral("b[")); },
        [&] { a.selectNodes(QStringLiteral("count(*)")); },
    };
    int i = 0;
    for (const auto& c : cases) EXPECT_THROW(c(), xml::EDOMError) << "case " << i++;
    // None of the refused calls left a partial change behind.
    EXPECT_EQ(d.xml(), QStringLiteral("<a>t</a>\r\n"));
}

TEST(Dom, SaveKeepsDeclaredEncoding) {
    QTemporaryDir dir;
    // Without a declaration the file is saved as UTF-8, two bytes per accented letter. With an
    // ISO-8859-1 declaration, the declaration is kept and each accented letter is one byte. In
    // both cases loading the file back decodes to the same text.
    const struct { const char* text; const char* encoding; QByteArray accented; } cases[] = {
        {"<a>ção</a>", "UTF-8", QByteArray("\xc3\xa7\xc3\xa3o")},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ção</a>", "ISO-8859-1", QByteArray("\xe7\xe3o")},
    };
    for (const auto& c : cases) {
        Document d = parsed(QString::fromUtf8(c.text));
        // Both cases write the same file name, so the second save overwrites the first.
        const QString file = dir.filePath(QStringLiteral("x.xml"));
        d.save(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.contains(QByteArray("encoding=\"") + c.encoding + "\"")) << bytes.constData();
        EXPECT_TRUE(bytes.contains(c.accented)) << c.text;
        Document back = Document::create();
        back.load(file);
        EXPECT_EQ(back.documentElement().text(), QStringLiteral("ção"));
    }
}
