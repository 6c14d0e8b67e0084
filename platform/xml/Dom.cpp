/*
 * Wraps libxml2 trees in a handle-based DOM. Document shares a DocData, each Node handle counts
 * itself into it, and a NodeList re-reads its children or XPath result whenever the document's
 * generation has moved. DocData keeps the current tree for the document's lifetime, and it frees
 * detached, not-yet-inserted or replaced trees once no handle refers into them. parse turns the
 * first error into an EParseError, refuses documents whose entity references expand too far, and
 * drops blank text. Mutations bump the generation so that lists refresh. Dumps are UTF-8 without
 * escaping non-ASCII text, and a save uses the declared encoding.
 */
#include "xml/Dom.h"
#include "xml/MensagensXml.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace xml {

using mensagens::Texto;

namespace detail {

// Walks a subtree: children of every node (not the declarations an entity
// reference points to) and the attributes of elements.
template <typename F>
void forEachInSubtree(xmlNodePtr root, F&& f) {
    // An explicit stack rather than recursion, so deep trees cost heap and not call stack.
    // Siblings come off the stack last-first, so the visit is not in document order.
    std::vector<xmlNodePtr> stack{root};
    while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        f(n);
        // An entity reference's children are the entity's declared content, so following them
        // would walk the declaration instead of this subtree.
        if (n->type == XML_ENTITY_REF_NODE) continue;
        for (xmlNodePtr c = n->children; c; c = c->next) stack.push_back(c);
        // Attributes are visited as nodes too, so handles on them are counted and their text
        // children are walked.
        if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a; a = a->next) stack.push_back(reinterpret_cast<xmlNodePtr>(a));
    }
}

// Climbs parent links to the top. That is the xmlDoc for a node in a document tree, or the top
// node of a detached or never-inserted subtree. An attribute's parent is its element, so
// attributes climb the same way.
xmlNodePtr rootOf(xmlNodePtr n) {
    while (n->parent) n = n->parent;
    return n;
}

bool isDocNode(const xmlNode* n) { return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE; }

// The libxml2 trees of one document. The current tree lives as long as the
// document. Anything else (a removed subtree, a node made and not yet
// inserted, a tree replaced by a load) is kept exactly while handles refer
// into it: `held` counts the handles per such tree, keyed by its top node,
// and a tree is freed when its count drops to zero.
struct DocData {
    xmlDocPtr doc = nullptr;
    // Erased when a count reaches zero, so every entry is a node with at least one live handle.
    std::unordered_map<xmlNodePtr, int> refs;  // handles per node
    std::unordered_map<xmlNodePtr, long> held;  // handles per tree outside the current one
    // Bumped by each change. NodeList compares it with its own copy to decide whether its cached
    // items are stale.
    uint64_t generation = 0;

    void changed() { ++generation; }
    xmlNodePtr current() const { return reinterpret_cast<xmlNodePtr>(doc); }

    // A handle on a node outside the current tree also keeps that tree alive. For example, a fresh
    // createElement result is its own root, so held[element] becomes 1.
    void acquire(xmlNodePtr n) {
        ++refs[n];
        const xmlNodePtr r = rootOf(n);
        if (r != current()) ++held[r];
    }

    // Handles in the current tree never free anything. The last handle into an outside tree frees
    // that tree through collect.
    void release(xmlNodePtr n) {
        auto it = refs.find(n);
        if (it != refs.end() && --it->second == 0) refs.erase(it);
        const xmlNodePtr r = rootOf(n);
        if (r == current()) return;
        auto h = held.find(r);
        if (h != held.end() && --h->second <= 0) collect(r);
    }

    // Handles that refer to top or to a node under it.
    long handlesIn(xmlNodePtr top) const {
        long k = 0;
        // There are two strategies. With fewer than 64 handled nodes, each handled node's
        // ancestors are climbed looking for top. Otherwise the subtree is walked and each node is
        // looked up, which costs the subtree's size instead of handled nodes times depth.
        if (refs.size() < 64) {
            for (const auto& [n, count] : refs)
                for (xmlNodePtr p = n; p; p = p->parent)
                    if (p == top) {
                        k += count;
                        break;
                    }
        } else {
            forEachInSubtree(top, [&](xmlNodePtr n) {
                auto it = refs.find(n);
                if (it != refs.end()) k += it->second;
            });
        }
        return k;
    }

    // Call after a subtree was unlinked from the tree whose top was `from`:
    // it becomes a tree of its own, kept while handles refer into it.
    void detached(xmlNodePtr sub, xmlNodePtr from) {
        // Example: a removed element with two handles under it gets held=2. If it came from a tree
        // that was itself outside the current one, that tree loses those 2. Either tree may then
        // be freed at once.
        const long k = handlesIn(sub);
        held[sub] = k;
        if (from != current()) held[from] -= k;
        collect(sub);
        if (from != current()) collect(from);
    }

    // Call before a tree's node `sub` is linked under a node of tree `to`.
    void moving(xmlNodePtr sub, xmlNodePtr to) {
        // Counts move with the subtree, so each outside tree's held total keeps matching the
        // handles inside it.
        const xmlNodePtr from = rootOf(sub);
        if (from == to) return;
        // When sub is itself a top, all of held[sub] moves over and its entry goes, since sub
        // stops being a tree of its own. Otherwise only the handles under sub move.
        const long k = from == sub ? 0 : handlesIn(sub);
        if (from == sub) {
            auto h = held.find(sub);
            const long all = h == held.end() ? 0 : h->second;
            if (h != held.end()) held.erase(h);
            if (to != current()) held[to] += all;
        } else {
            if (from != current()) held[from] -= k;
            if (to != current()) held[to] += k;
        }
    }

    // After a move out of tree `from`: frees it when nothing refers into it any more.
    void moved(xmlNodePtr from) {
        // Moving into the current tree leaves a detached source tree possibly without handles, so
        // it is checked here.
        if (from != current()) collect(from);
    }

    // Call after `doc` replaced `old`. Nodes made for the document and not in
    // its tree still belong to it, now to its new tree.
    void retire(xmlDocPtr old) {
        // Nodes created for the old document and not yet inserted keep working after a load.
        // xmlSetTreeDoc points them and their subtrees at the new document, so a later
        // insertBefore passes its same-document check.
        for (const auto& [other, count] : held)
            if (!isDocNode(other) && other->doc == old) xmlSetTreeDoc(other, doc);
        const xmlNodePtr top = reinterpret_cast<xmlNodePtr>(old);
        // The old tree becomes an outside tree counted by the handles still inside it, and it is
        // freed at once when there are none.
        held[top] = handlesIn(top);
        collect(top);
    }

    // Frees a tree outside the current one once no handle refers into it. A
    // replaced document also waits for the removed nodes that came from it.
    void collect(xmlNodePtr top) {
        if (top == current()) return;
        auto h = held.find(top);
        // A tree missing from held is not managed here, and a positive count means handles still
        // refer into it.
        if (h == held.end() || h->second > 0) return;
        if (isDocNode(top)) {
            // A replaced document outlives every held node whose doc still names it, so those
            // nodes' doc pointers never point at freed memory.
            for (const auto& [other, count] : held)
                if (other != top && !isDocNode(other) && other->doc == reinterpret_cast<xmlDocPtr>(top)) return;
            held.erase(h);
            xmlFreeDoc(reinterpret_cast<xmlDocPtr>(top));
            return;
        }
        held.erase(h);
        // Freeing the last detached node of a replaced document may let that document go too, so
        // collect runs on it afterwards.
        xmlDocPtr owner = top->doc;
        xmlFreeNode(top);
        if (owner && owner != doc) collect(reinterpret_cast<xmlNodePtr>(owner));
    }

    // Counts every node of every outside tree, attributes and their text included.
    size_t retainedNodes() const {
        size_t n = 0;
        for (const auto& [top, count] : held) forEachInSubtree(top, [&](xmlNodePtr) { ++n; });
        return n;
    }

    ~DocData() {
        // Handles keep the data alive, so nothing is held by now; free what
        // may be left all the same, nodes before the documents they came from.
        std::vector<xmlNodePtr> docs;
        // Only the outside trees are gathered here; the current doc is freed separately at the
        // end.
        for (const auto& [top, count] : held) {
            if (isDocNode(top)) docs.push_back(top);
            else xmlFreeNode(top);
        }
        for (xmlNodePtr d : docs) xmlFreeDoc(reinterpret_cast<xmlDocPtr>(d));
        if (doc) xmlFreeDoc(doc);
    }
};

}  // namespace detail

namespace {

using detail::DocData;

void initLibrary() {
    // A function-local static initialiser runs once even with concurrent first calls, so
    // xmlInitParser precedes the first parse or XPath evaluation.
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

// Borrows the array's bytes, valid only while the array lives: for a temporary, until the end of
// the full expression.
const xmlChar* X(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }

String fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : String(); }

// Takes ownership of a libxml2-allocated string, copies it into a String and frees it. Null gives
// an empty String.
String takeXml(xmlChar* s) {
    String r = fromXml(s);
    if (s) xmlFree(s);
    return r;
}

String errorText(const xmlError* e) { return e && e->message ? QString::fromUtf8(e->message).trimmed() : String(); }

// The parser's reason in the users' language, with the names it gives.
String motivoLeitura(const xmlError& e) {
    // Looks the libxml2 error code up in the message table. %1 and %2 are filled from str1 and
    // str2, each only when the text has that placeholder. Codes not in the table fall back to
    // libxml2's own message.
    for (const auto& m : mensagens::kMotivosLeitura)
        if (m.codigo == e.code) {
            String t = Texto(m.texto);
            if (t.contains(QLatin1String("%1"))) t = t.arg(e.str1 ? QString::fromUtf8(e.str1) : String());
            if (t.contains(QLatin1String("%2"))) t = t.arg(e.str2 ? QString::fromUtf8(e.str2) : String());
            return t;
        }
    return errorText(&e);
}

using detail::isDocNode;
bool isDocument(const xmlNode* n) { return isDocNode(n); }

// A document node is its own document. Any other node names its document through doc.
xmlDocPtr docOf(xmlNodePtr n) { return isDocument(n) ? reinterpret_cast<xmlDocPtr>(n) : n->doc; }

String qualifiedName(const xmlNode* n) {
    String name = fromXml(n->name);
    // Gives prefix:name when the node's namespace has a prefix, else the bare name. This is the
    // form findAttr and nodeName match against.
    if (n->ns && n->ns->prefix) return fromXml(n->ns->prefix) + QLatin1Char(':') + name;
    return name;
}

void checkName(const String& name) {
    const QByteArray b = name.toUtf8();
    // Empty names are refused before validation. xmlValidateName with space 0 also rejects leading
    // or trailing blanks.
    if (name.isEmpty() || xmlValidateName(X(b), 0) != 0)
        throw EDOMError(Texto(mensagens::kNomeInvalido).arg(name));
}

xmlAttrPtr findAttr(xmlNodePtr element, const String& name) {
    // Matches by qualified name, so "xml:lang" finds the attribute with prefix xml and local name
    // lang. The first match wins.
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (qualifiedName(reinterpret_cast<xmlNodePtr>(a)) == name) return a;
    return nullptr;
}

// Unlinks every child of parent; each is kept while handles refer into it.
void detachChildren(DocData& d, xmlNodePtr parent) {
    // Taken once before the loop: unlinking a child leaves the parent in the same tree.
    const xmlNodePtr from = detail::rootOf(parent);
    while (xmlNodePtr c = parent->children) {
        xmlUnlinkNode(c);
        // Each child becomes its own outside tree, so handles into the old content stay valid. A
        // child without handles is freed at once by detached.
        d.detached(c, from);
    }
}

void setAttrValue(DocData& d, xmlAttrPtr attr, const String& value) {
    // Replaces the attribute's text children with a single text node, or with none for an empty
    // value.
    detachChildren(d, reinterpret_cast<xmlNodePtr>(attr));
    if (value.isEmpty()) return;
    const QByteArray b = value.toUtf8();
    xmlNodePtr t = xmlNewDocText(attr->doc, X(b));
    // Set directly, since detachChildren left the list empty and libxml2's setters could merge or
    // free text.
    t->parent = reinterpret_cast<xmlNodePtr>(attr);
    attr->children = attr->last = t;
}

// Links cur under parent before ref (last when ref is null). Done by hand
// because libxml2's own insertions merge adjacent text nodes and free one.
void link(xmlNodePtr parent, xmlNodePtr cur, xmlNodePtr ref) {
    // Example: inserting C before B among A,B gives A,C,B. C takes B's old prev (A), and A's next
    // and B's prev become C. With ref null, C goes after parent->last or becomes the only child.
    cur->parent = parent;
    if (ref) {
        cur->next = ref;
        cur->prev = ref->prev;
        if (ref->prev) ref->prev->next = cur;
        else parent->children = cur;
        ref->prev = cur;
    } else {
        cur->next = nullptr;
        cur->prev = parent->last;
        if (parent->last) parent->last->next = cur;
        else parent->children = cur;
        parent->last = cur;
    }
}

// Whitespace-only text between elements carries no data; the DOM drops it on
// load, as the original platform did, so child lists hold only real content.
void stripBlankText(xmlNodePtr parent, bool preserve) {
    for (xmlNodePtr c = parent->children; c;) {
        // Read before c may be freed.
        xmlNodePtr next = c->next;
        if (c->type == XML_TEXT_NODE && !preserve && xmlIsBlankNode(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            // Returns 1 for xml:space="preserve", 0 for "default" and -1 when none is in force. An
            // element without a setting keeps the mode it inherits.
            const int sp = xmlNodeGetSpacePreserve(c);
            stripBlankText(c, sp == 1 || (sp == -1 && preserve));
        }
        c = next;
    }
}

// onParseError gets no user data, so parse points this at its local xmlError only for the duration
// of the read; thread_local keeps parallel parses apart.
thread_local xmlError* parseSink = nullptr;

void onParseError(void*, xmlErrorPtr e) {
    // Only the first error at level ERROR or above is copied. Later errors and warnings are
    // ignored, so the reported line and reason are those of the earliest error.
    if (!parseSink || !e || e->level < XML_ERR_ERROR || parseSink->code != 0) return;
    xmlCopyError(e, parseSink);
}

String sourceLine(const QByteArray& data, int line) {
    if (line < 1) return {};
    const QList<QByteArray> lines = data.split('\n');
    if (line > lines.size()) return {};
    QByteArray l = lines[line - 1];
    if (l.endsWith('\r')) l.chop(1);
    return QString::fromUtf8(l);
}

// Entity references stay in the tree and are expanded whenever a text is
// read, so a few nested declarations could make a small document read as
// gigabytes. A document whose references expand beyond this is refused.
constexpr uint64_t kMaxEntityExpansion = 10u * 1024u * 1024u;

struct EntitySizes {
    // Each entity's size is computed once per document, so a chain referenced many times is not
    // re-expanded.
    std::unordered_map<const xmlEntity*, uint64_t> memo;

    // Bytes of text the entity expands to, from its replacement text, where
    // "&name;" stands for another entity; saturates above the limit.
    uint64_t of(xmlDocPtr doc, const xmlChar* name, int depth) {
        // An unknown or empty entity counts 0. Nesting deeper than 40 levels counts as over the
        // limit.
        const xmlEntity* e = xmlGetDocEntity(doc, name);
        if (!e || !e->content) return 0;
        if (depth > 40) return kMaxEntityExpansion + 1;
        auto it = memo.find(e);
        if (it != memo.end()) return it->second;
        memo[e] = kMaxEntityExpansion + 1;  // a reference to itself counts as too much
        const char* c = reinterpret_cast<const char*>(e->content);
        uint64_t total = 0;
        // Each byte counts one, and the loop stops once the limit is passed. An '&' followed
        // somewhere by ';' is taken as a reference unless it is "&#". For example, content
        // "&a;&a;" where a expands to 6 bytes gives 12.
        for (size_t i = 0; c[i] && total <= kMaxEntityExpansion;) {
            const char* semi = c[i] == '&' ? std::strchr(c + i + 1, ';') : nullptr;
            if (!semi || c[i + 1] == '#') {
                ++total;
                ++i;
                continue;
            }
            const std::string ref(c + i + 1, semi);
            total += of(doc, reinterpret_cast<const xmlChar*>(ref.c_str()), depth + 1);
            i = size_t(semi - c) + 1;
        }
        // Stored saturated at limit+1, so sums over many saturated entities stay far from
        // overflowing 64 bits.
        memo[e] = std::min(total, kMaxEntityExpansion + 1);
        return memo[e];
    }
};

// The first entity reference at which the document's references together
// expand beyond the limit; null when they stay within it.
xmlNodePtr entityExpansionBeyondLimit(xmlDocPtr doc) {
    // With no DTD there are no declared entities to expand, so the walk is skipped.
    if (!doc->intSubset && !doc->extSubset) return nullptr;
    EntitySizes sizes;
    uint64_t total = 0;
    xmlNodePtr over = nullptr;
    for (xmlNodePtr top = doc->children; top && !over; top = top->next) {
        if (top->type == XML_DTD_NODE) continue;  // declarations count where they are used
        detail::forEachInSubtree(top, [&](xmlNodePtr n) {
            if (over || n->type != XML_ENTITY_REF_NODE) return;
            // Each reference adds its full expansion. One 1 MiB entity referenced eleven times
            // reaches exactly 10 MiB at the tenth reference and crosses the limit at the eleventh.
            total += sizes.of(doc, n->name, 0);
            if (total > kMaxEntityExpansion) over = n;
        });
    }
    return over;
}

// Parses bytes into a new tree; url names the source in errors.
xmlDocPtr parse(const QByteArray& data, const String& url, bool fromText) {
    initLibrary();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw EDOMError(Texto(mensagens::kSemMemoria));
    // Every error reaches onParseError. NOERROR and NOWARNING stop the parser printing them
    // itself.
    ctxt->sax->serror = onParseError;
    xmlError err{};
    parseSink = &err;
    // NONET keeps external entities and DTDs from being fetched over the network. NODICT stores
    // names in the nodes rather than in a dictionary shared through the document.
    int options = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
    // Text is already decoded: its declaration must not re-decode it.
    if (fromText) options |= XML_PARSE_IGNORE_ENC;
    const QByteArray u = url.toUtf8();
    // fromText forces UTF-8 to match text.toUtf8() in loadXML. File bytes are decoded from their
    // declaration or by detection.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.constData(), int(data.size()), url.isEmpty() ? nullptr : u.constData(),
                                      fromText ? "UTF-8" : nullptr, options);
    parseSink = nullptr;
    // A missing tree, a not-well-formed flag or a captured error each fails the parse.
    const bool ok = doc && ctxt->wellFormed && err.code == 0;
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        if (doc) xmlFreeDoc(doc);
        // With no captured error the failure is reported as an internal error with the generic
        // reason.
        const int code = err.code ? err.code : XML_ERR_INTERNAL_ERROR;
        String reason = motivoLeitura(err);
        if (reason.isEmpty()) reason = Texto(mensagens::kNaoInterpretado);
        // For parser errors int2 carries the column, so the exception holds line, column, source
        // and the offending source line.
        EParseError e(code, reason, err.line, err.int2, url, sourceLine(data, err.line));
        // err owns strings copied by xmlCopyError; they are released on both the failing and the
        // succeeding path.
        xmlResetError(&err);
        throw e;
    }
    xmlResetError(&err);
    // Checked on the finished tree, where the references can be counted. The reported line is that
    // of the reference that crossed the limit.
    if (xmlNodePtr over = entityExpansionBeyondLimit(doc)) {
        const int line = int(xmlGetLineNo(over));
        xmlFreeDoc(doc);
        throw EParseError(XML_ERR_ENTITY_LOOP,
                          Texto(mensagens::kEntidadesGrandes)
                              .arg(kMaxEntityExpansion),
                          line, 1, url, sourceLine(data, line));
    }
    // Only the root element's subtree is stripped, and the root's own xml:space decides the
    // starting mode.
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        const int sp = xmlNodeGetSpacePreserve(root);
        stripBlankText(root, sp == 1);
    }
    return doc;
}

struct XPathSink {
    String message;
};

void onXPathError(void* data, xmlErrorPtr e) {
    auto* sink = static_cast<XPathSink*>(data);
    // Keeps the first message; later ones usually repeat the same failure.
    if (sink->message.isEmpty()) sink->message = errorText(e);
}

std::vector<xmlNodePtr> evalXPath(xmlNodePtr context, const String& expr) {
    initLibrary();
    xmlXPathContextPtr ctx = xmlXPathNewContext(docOf(context));
    if (!ctx) throw EDOMError(Texto(mensagens::kSemMemoria));
    XPathSink sink;
    // Sets the context node, so relative expressions such as "item" run from the node and not from
    // the document.
    ctx->node = context;
    ctx->error = onXPathError;
    ctx->userData = &sink;
    const QByteArray b = expr.toUtf8();
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(b), ctx);
    xmlXPathFreeContext(ctx);
    if (!obj) {
        throw EDOMError(Texto(mensagens::kXPathInvalida)
                            .arg(expr, sink.message.isEmpty() ? String() : QStringLiteral(": ") + sink.message));
    }
    // Expressions yielding a number, string or boolean, such as count(x), are refused; only node
    // sets make a list.
    if (obj->type != XPATH_NODESET) {
        xmlXPathFreeObject(obj);
        throw EDOMError(Texto(mensagens::kXPathSemNos).arg(expr));
    }
    std::vector<xmlNodePtr> out;
    if (obj->nodesetval) {
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = obj->nodesetval->nodeTab[i];
            // Namespace nodes in a node set are copies owned by the result and freed with it, so
            // they are left out rather than kept as dangling pointers.
            if (n && n->type != XML_NAMESPACE_DECL) out.push_back(n);
        }
    }
    xmlXPathFreeObject(obj);
    return out;
}

// One node's markup, UTF-8 without escaping non-ASCII text.
String dumpNode(xmlNodePtr n) {
    xmlBufferPtr buf = xmlBufferCreate();
    // Passing no declaration flag means a node dump never starts with an XML declaration.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    // Attribute values are written as character references unless the tree
    // has an encoding; give it one for the dump.
    xmlDocPtr doc = n->doc;
    const xmlChar* savedEncoding = doc ? doc->encoding : nullptr;
    if (doc && !savedEncoding) doc->encoding = BAD_CAST "UTF-8";
    xmlSaveTree(save, n);
    xmlSaveClose(save);
    // The borrowed encoding is removed again, so the tree's own state is unchanged by the dump.
    if (doc && !savedEncoding) doc->encoding = nullptr;
    String r = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    // An attribute dumps as ' name="value"'. The leading space is removed, so xml() of an
    // attribute gives name="value".
    if (n->type == XML_ATTRIBUTE_NODE && r.startsWith(QLatin1Char(' '))) r.remove(0, 1);
    return r;
}

String dumpDocument(xmlNodePtr docNode) {
    String r;
    // Writes each top-level child followed by CRLF. No XML declaration is written, since dumpNode
    // asks for none.
    for (xmlNodePtr c = docNode->children; c; c = c->next) r += dumpNode(c) + QStringLiteral("\r\n");
    return r;
}

}  // namespace

// ------------------------------------------------------------------ Node

Node::Node(std::shared_ptr<detail::DocData> d, _xmlNode* n) : d_(std::move(d)), node_(n) {
    // Each handle with a node holds one count in refs and, outside the current tree, one in held.
    // A null handle counts nothing.
    if (node_) d_->acquire(node_);
}

Node::Node(const Node& other) : d_(other.d_), node_(other.node_) {
    if (node_) d_->acquire(node_);
}

// The moved-from handle gives up its node without releasing, so its counts pass to the new handle
// unchanged.
Node::Node(Node&& other) noexcept : d_(std::move(other.d_)), node_(other.node_) { other.node_ = nullptr; }

Node& Node::operator=(const Node& other) {
    // Copy then move: the temporary acquires before the old node is released. So reassigning the
    // only handle of a detached tree to a node in that same tree cannot free the tree in between.
    if (this != &other) *this = Node(other);
    return *this;
}

Node& Node::operator=(Node&& other) noexcept {
    if (this == &other) return *this;
    // Released while d_ still names the data the old node belongs to.
    if (node_) d_->release(node_);
    d_ = std::move(other.d_);
    node_ = other.node_;
    other.node_ = nullptr;
    return *this;
}

Node::~Node() {
    if (node_) d_->release(node_);
}

NodeType Node::type() const {
    if (!node_) return NodeType::Other;
    switch (node_->type) {
    case XML_ELEMENT_NODE: return NodeType::Element;
    case XML_ATTRIBUTE_NODE: return NodeType::Attribute;
    case XML_TEXT_NODE: return NodeType::Text;
    case XML_CDATA_SECTION_NODE: return NodeType::CData;
    case XML_ENTITY_REF_NODE: return NodeType::EntityReference;
    case XML_PI_NODE: return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return NodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NodeType::Document;
    default: return NodeType::Other;
    }
}

String Node::nodeName() const {
    if (!node_) return {};
    switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return qualifiedName(node_);
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return QStringLiteral("#document");
    // Entity references and processing instructions report their own name.
    default: return fromXml(node_->name);
    }
}

String Node::text() const {
    if (!node_) return {};
    // xmlNodeGetContent joins all descendant text and expands entity references, which is why
    // entity sizes are capped at load.
    return takeXml(xmlNodeGetContent(node_));
}

void Node::setText(const String& value) {
    if (!node_) return;
    const QByteArray b = value.toUtf8();
    switch (node_->type) {
    case XML_ELEMENT_NODE: {
        // The element's children are replaced by a single text node, and handles on the old
        // children stay valid.
        detachChildren(*d_, node_);
        if (!value.isEmpty()) link(node_, xmlNewDocText(node_->doc, X(b)), nullptr);
        break;
    }
    case XML_ATTRIBUTE_NODE: setAttrValue(*d_, reinterpret_cast<xmlAttrPtr>(node_), value); break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: xmlNodeSetContent(node_, X(b)); break;
    // Documents, entity references and other kinds have no text that can be set.
    default: throw EDOMError(Texto(mensagens::kTextoNaoAlteravel).arg(nodeName()));
    }
    d_->changed();
}

Node Node::parentNode() const {
    // An attribute's parent link names its element, so attributes answer null here and report the
    // element through ownerElement.
    if (!node_ || node_->type == XML_ATTRIBUTE_NODE || !node_->parent) return {};
    return Node(d_, node_->parent);
}

Node Node::ownerElement() const {
    if (!node_ || node_->type != XML_ATTRIBUTE_NODE || !node_->parent) return {};
    return Node(d_, node_->parent);
}

Node Node::nextSibling() const {
    if (!node_ || node_->type == XML_ATTRIBUTE_NODE || !node_->next) return {};
    return Node(d_, node_->next);
}

// Shares d_, so even a handle on a removed node names the document it belongs to.
Document Node::ownerDocument() const { return Document(d_); }

NodeList Node::childNodes() const {
    if (!node_) return {};
    // Passes *this as context, so the list's copy keeps the node alive; children are read on
    // access by refresh.
    return NodeList(d_, NodeList::Kind::Children, *this, {});
}

NodeList Node::selectNodes(const String& xpath) const {
    if (!node_) return {};
    NodeList list(d_, NodeList::Kind::Select, *this, xpath);
    // Evaluated now so that a bad expression throws here. The list then re-evaluates whenever the
    // generation moves.
    list.items_ = evalXPath(node_, xpath);
    list.generation_ = d_->generation;
    return list;
}

Node Node::selectSingleNode(const String& xpath) const {
    if (!node_) return {};
    const auto nodes = evalXPath(node_, xpath);
    return nodes.empty() ? Node() : Node(d_, nodes.front());
}

Node Node::insertBefore(const Node& newChild, const Node& refChild) {
    if (!node_ || !newChild.node_) throw EDOMError(Texto(mensagens::kNoAusente));
    xmlNodePtr cur = newChild.node_;
    // Both the shared data and libxml2's document must match. A node from createElement or
    // importNode of this Document qualifies; one from another Document does not.
    if (newChild.d_ != d_ || docOf(cur) != docOf(node_))
        throw EDOMError(Texto(mensagens::kNoDeOutroDocumento));
    const bool toDocument = isDocument(node_);
    if (node_->type != XML_ELEMENT_NODE && !toDocument)
        throw EDOMError(Texto(mensagens::kNoSemFilhos).arg(nodeName()));
    // Text, CDATA and entity references fit under an element but not at document level. Elements,
    // comments and processing instructions fit under both.
    switch (cur->type) {
    case XML_ELEMENT_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
        if (!toDocument) break;
        [[fallthrough]];
    default: throw EDOMError(Texto(mensagens::kNoNaoCabe).arg(newChild.nodeName()));
    }
    // A document takes one root element, though the existing root may be moved within it.
    if (toDocument && cur->type == XML_ELEMENT_NODE) {
        xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(node_));
        if (root && root != cur)
            throw EDOMError(Texto(mensagens::kUmaRaiz));
    }
    xmlNodePtr ref = refChild.node_;
    if (ref && ref->parent != node_) throw EDOMError(Texto(mensagens::kReferenciaNaoFilha));
    // Refuses putting a node under itself or one of its descendants, which would make a cycle.
    for (xmlNodePtr p = node_; p; p = p->parent)
        if (p == cur) throw EDOMError(Texto(mensagens::kNoSobSiMesmo));
    // Inserting a node before itself leaves it where it is.
    if (ref == cur) return newChild;
    // Taken before the move, since after linking rootOf(cur) is the destination.
    const xmlNodePtr from = detail::rootOf(cur);
    // Counts move while rootOf still names the source tree. moved then frees a detached source
    // tree left without handles.
    d_->moving(cur, detail::rootOf(node_));
    if (cur->parent) xmlUnlinkNode(cur);
    link(node_, cur, ref);
    d_->changed();
    d_->moved(from);
    return newChild;
}

void Node::remove() {
    // Documents and nodes with no parent have nothing to leave. For an attribute, xmlUnlinkNode
    // takes it off its element's property list.
    if (!node_ || !node_->parent || isDocument(node_)) return;
    const xmlNodePtr from = detail::rootOf(node_);
    xmlUnlinkNode(node_);
    d_->changed();
    d_->detached(node_, from);
}

String Node::getAttribute(const String& name) const {
    if (!node_ || node_->type != XML_ELEMENT_NODE) return {};
    // Missing attributes and non-elements give an empty string, like an empty value; hasAttribute
    // tells them apart.
    xmlAttrPtr a = findAttr(node_, name);
    return a ? takeXml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))) : String();
}

bool Node::hasAttribute(const String& name) const {
    return node_ && node_->type == XML_ELEMENT_NODE && findAttr(node_, name) != nullptr;
}

void Node::setAttribute(const String& name, const String& value) {
    if (!node_ || node_->type != XML_ELEMENT_NODE)
        throw EDOMError(Texto(mensagens::kAtributoSoEmElemento).arg(nodeName()));
    checkName(name);
    // An existing attribute goes through setAttrValue so handles on its old text stay valid. A new
    // one gets its value from xmlNewProp.
    if (xmlAttrPtr a = findAttr(node_, name)) {
        setAttrValue(*d_, a, value);
    } else {
        const QByteArray n = name.toUtf8(), v = value.toUtf8();
        xmlNewProp(node_, X(n), X(v));
    }
    d_->changed();
}

void Node::removeAttribute(const String& name) {
    if (!node_ || node_->type != XML_ELEMENT_NODE) return;
    // Goes through a temporary handle, so the attribute is detached and held like any removed
    // node. It is freed when the temporary ends unless other handles refer into it.
    if (xmlAttrPtr a = findAttr(node_, name)) Node(d_, reinterpret_cast<xmlNodePtr>(a)).remove();
}

String Node::xml() const {
    if (!node_) return {};
    return isDocument(node_) ? dumpDocument(node_) : dumpNode(node_);
}

// -------------------------------------------------------------- NodeList

NodeList::NodeList(std::shared_ptr<detail::DocData> d, Kind kind, const Node& context, const String& xpath)
    : d_(std::move(d)), kind_(kind), context_(context), xpath_(xpath) {}

void NodeList::refresh() const {
    // A list made without data (Kind::None) never refreshes.
    if (kind_ == Kind::None || generation_ == d_->generation) return;
    items_.clear();
    // Document-level lists re-read d_->doc each time, so after a load they show the new tree. Node
    // lists keep their context node.
    xmlNodePtr context = (kind_ == Kind::DocumentChildren || kind_ == Kind::DocumentSelect)
                             ? reinterpret_cast<xmlNodePtr>(d_->doc)
                             : context_.node_;
    if (kind_ == Kind::Children || kind_ == Kind::DocumentChildren) {
        for (xmlNodePtr c = context->children; c; c = c->next) items_.push_back(c);
    } else {
        try {
            items_ = evalXPath(context, xpath_);
        } catch (const EDOMError&) {
            // The expression was checked when the list was made.
        }
    }
    generation_ = d_->generation;
}

int NodeList::count() const {
    refresh();
    return int(items_.size());
}

Node NodeList::item(int index) const {
    refresh();
    // An out-of-range index gives a null node rather than throwing.
    if (index < 0 || index >= int(items_.size())) return {};
    return Node(d_, items_[size_t(index)]);
}

std::vector<Node> NodeList::snapshot() const {
    refresh();
    std::vector<Node> out;
    out.reserve(items_.size());
    // Handles taken now keep their nodes alive whatever later changes do to the tree.
    for (xmlNodePtr n : items_) out.push_back(Node(d_, n));
    return out;
}

// -------------------------------------------------------------- Document

void Document::requireDocument() const {
    if (!d_) throw EDOMError(Texto(mensagens::kSemDocumento));
}

Document Document::create() {
    initLibrary();
    auto d = std::make_shared<detail::DocData>();
    // A new tree has version 1.0, no root and no encoding, so toBytes writes UTF-8.
    d->doc = xmlNewDoc(BAD_CAST "1.0");
    return Document(d);
}

void Document::loadXML(const String& text) {
    // A null Document is given data first, so loading into a default-constructed one works.
    if (!d_) *this = create();
    xmlDocPtr doc = parse(text.toUtf8(), {}, true);
    // The declaration still says how the document is to be saved.
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']+)["'])"));
    // Example: text starting '<?xml version="1.0" encoding="ISO-8859-1"?>' was parsed as UTF-8 but
    // keeps ISO-8859-1 for toBytes. Without a declared encoding, encoding is cleared and toBytes
    // writes UTF-8.
    const auto m = decl.match(text);
    if (doc->encoding) xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = m.hasMatch() ? xmlStrdup(X(m.captured(1).toUtf8())) : nullptr;
    xmlDocPtr old = d_->doc;
    // The new tree becomes current before retire, so the old one is treated as an outside tree,
    // freed unless handles remain in it.
    d_->doc = doc;
    d_->changed();
    d_->retire(old);
}

void Document::load(const String& fileName) {
    if (!d_) *this = create();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EParseError(XML_IO_LOAD_ERROR, Texto(mensagens::kNaoAbre).arg(rtl::mensagens::MotivoArquivo(f)), 0, 0,
                          fileName, {});
    const QByteArray data = f.readAll();
    // File bytes are decoded from their declaration, and the encoding the parse recorded is kept
    // for saving.
    xmlDocPtr doc = parse(data, fileName, false);
    xmlDocPtr old = d_->doc;
    d_->doc = doc;
    d_->changed();
    d_->retire(old);
}

QByteArray Document::toBytes() const {
    if (!d_) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    const char* enc = d_->doc->encoding ? reinterpret_cast<const char*>(d_->doc->encoding) : "UTF-8";
    // Writes indented output (format 1) in the declared encoding. A null buffer means no converter
    // exists for that encoding name.
    xmlDocDumpFormatMemoryEnc(d_->doc, &mem, &size, enc, 1);
    if (!mem) throw EDOMError(Texto(mensagens::kCodificacao).arg(enc));
    QByteArray r(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return r;
}

void Document::save(const String& fileName) const {
    if (!d_) return;
    const QByteArray bytes = toBytes();
    // QSaveFile writes to a temporary and replaces the target only on commit, so a failed write
    // leaves the earlier file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw rtl::EInOutError(Texto(mensagens::kNaoGrava).arg(fileName, rtl::mensagens::MotivoArquivo(f)));
}

String Document::xml() const { return d_ ? dumpDocument(reinterpret_cast<xmlNodePtr>(d_->doc)) : String(); }

Node Document::asNode() const { return d_ ? Node(d_, reinterpret_cast<xmlNodePtr>(d_->doc)) : Node(); }

Node Document::documentElement() const {
    if (!d_) return {};
    xmlNodePtr root = xmlDocGetRootElement(d_->doc);
    return root ? Node(d_, root) : Node();
}

NodeList Document::childNodes() const {
    return d_ ? NodeList(d_, NodeList::Kind::DocumentChildren, Node(), {}) : NodeList();
}

NodeList Document::selectNodes(const String& xpath) const {
    if (!d_) return {};
    NodeList list(d_, NodeList::Kind::DocumentSelect, Node(), xpath);
    // Uses the document node as context, so relative and absolute paths both start from the top.
    list.items_ = evalXPath(reinterpret_cast<xmlNodePtr>(d_->doc), xpath);
    list.generation_ = d_->generation;
    return list;
}

Node Document::adopt(_xmlNode* n) {
    // A null from libxml2, such as after a failed allocation, becomes an exception. The handle
    // makes the new node an outside tree of its own until it is inserted.
    if (!n) throw EDOMError(Texto(mensagens::kNoNaoCriado));
    return Node(d_, n);
}

Node Document::createElement(const String& name) {
    requireDocument();
    checkName(name);
    return adopt(xmlNewDocNode(d_->doc, nullptr, X(name.toUtf8()), nullptr));
}

Node Document::createTextNode(const String& data) {
    requireDocument();
    const QByteArray b = data.toUtf8();
    return adopt(xmlNewDocTextLen(d_->doc, X(b), int(b.size())));
}

Node Document::createCDATASection(const String& data) {
    requireDocument();
    const QByteArray b = data.toUtf8();
    return adopt(xmlNewCDataBlock(d_->doc, X(b), int(b.size())));
}

Node Document::importNode(const Node& node, bool deep) {
    requireDocument();
    if (node.isNull() || isDocument(node.node_)) throw EDOMError(Texto(mensagens::kNoNaoCopiavel));
    // Mode 1 copies recursively. Mode 2 copies the node with its attributes and namespaces but
    // without children.
    return adopt(xmlDocCopyNode(node.node_, d_->doc, deep ? 1 : 2));
}

size_t Document::retainedNodeCount() const { return d_ ? d_->retainedNodes() : 0; }

size_t Document::treeNodeCount() const {
    size_t n = 0;
    // Counts the document node itself, every node under it, and attributes with their text.
    if (d_) detail::forEachInSubtree(d_->current(), [&](xmlNodePtr) { ++n; });
    return n;
}

}  // namespace xml
