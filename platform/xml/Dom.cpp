#include "xml/Dom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <unordered_set>

namespace xml {

namespace detail {

// Owns every libxml2 tree a document ever held. Nodes that are removed, or
// created and not yet inserted, are kept until the document itself goes, as
// any handle may still refer to them; the same holds for the trees replaced
// by a later load.
struct DocData {
    xmlDocPtr doc = nullptr;
    std::vector<xmlDocPtr> retired;
    std::unordered_set<xmlNodePtr> floating;
    uint64_t generation = 0;

    void changed() { ++generation; }

    ~DocData() {
        for (xmlNodePtr n : floating)
            if (n->parent == nullptr) xmlFreeNode(n);
        for (xmlDocPtr d : retired) xmlFreeDoc(d);
        if (doc) xmlFreeDoc(doc);
    }
};

}  // namespace detail

namespace {

using detail::DocData;

void initLibrary() {
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

const xmlChar* X(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }

String fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : String(); }

String takeXml(xmlChar* s) {
    String r = fromXml(s);
    if (s) xmlFree(s);
    return r;
}

String errorText(const xmlError* e) { return e && e->message ? QString::fromUtf8(e->message).trimmed() : String(); }

bool isDocument(const xmlNode* n) { return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE; }

xmlDocPtr docOf(xmlNodePtr n) { return isDocument(n) ? reinterpret_cast<xmlDocPtr>(n) : n->doc; }

String qualifiedName(const xmlNode* n) {
    String name = fromXml(n->name);
    if (n->ns && n->ns->prefix) return fromXml(n->ns->prefix) + QLatin1Char(':') + name;
    return name;
}

void checkName(const String& name) {
    const QByteArray b = name.toUtf8();
    if (name.isEmpty() || xmlValidateName(X(b), 0) != 0)
        throw EDOMError(QStringLiteral("Invalid name: \"%1\"").arg(name));
}

xmlAttrPtr findAttr(xmlNodePtr element, const String& name) {
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (qualifiedName(reinterpret_cast<xmlNodePtr>(a)) == name) return a;
    return nullptr;
}

void setAttrValue(xmlAttrPtr attr, const String& value) {
    xmlFreeNodeList(attr->children);
    attr->children = attr->last = nullptr;
    if (value.isEmpty()) return;
    const QByteArray b = value.toUtf8();
    xmlNodePtr t = xmlNewDocText(attr->doc, X(b));
    t->parent = reinterpret_cast<xmlNodePtr>(attr);
    attr->children = attr->last = t;
}

// Links cur under parent before ref (last when ref is null). Done by hand
// because libxml2's own insertions merge adjacent text nodes and free one.
void link(xmlNodePtr parent, xmlNodePtr cur, xmlNodePtr ref) {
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
        xmlNodePtr next = c->next;
        if (c->type == XML_TEXT_NODE && !preserve && xmlIsBlankNode(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            const int sp = xmlNodeGetSpacePreserve(c);
            stripBlankText(c, sp == 1 || (sp == -1 && preserve));
        }
        c = next;
    }
}

thread_local xmlError* parseSink = nullptr;

void onParseError(void*, xmlErrorPtr e) {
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

// Parses bytes into a new tree; url names the source in errors.
xmlDocPtr parse(const QByteArray& data, const String& url, bool fromText) {
    initLibrary();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw EDOMError(QStringLiteral("Out of memory"));
    ctxt->sax->serror = onParseError;
    xmlError err{};
    parseSink = &err;
    int options = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
    // Text is already decoded: its declaration must not re-decode it.
    if (fromText) options |= XML_PARSE_IGNORE_ENC;
    const QByteArray u = url.toUtf8();
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.constData(), int(data.size()), url.isEmpty() ? nullptr : u.constData(),
                                      fromText ? "UTF-8" : nullptr, options);
    parseSink = nullptr;
    const bool ok = doc && ctxt->wellFormed && err.code == 0;
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        if (doc) xmlFreeDoc(doc);
        const int code = err.code ? err.code : XML_ERR_INTERNAL_ERROR;
        String reason = errorText(&err);
        if (reason.isEmpty()) reason = QStringLiteral("The document could not be parsed");
        EParseError e(code, reason, err.line, err.int2, url, sourceLine(data, err.line));
        xmlResetError(&err);
        throw e;
    }
    xmlResetError(&err);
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
    if (sink->message.isEmpty()) sink->message = errorText(e);
}

std::vector<xmlNodePtr> evalXPath(xmlNodePtr context, const String& expr) {
    initLibrary();
    xmlXPathContextPtr ctx = xmlXPathNewContext(docOf(context));
    if (!ctx) throw EDOMError(QStringLiteral("Out of memory"));
    XPathSink sink;
    ctx->node = context;
    ctx->error = onXPathError;
    ctx->userData = &sink;
    const QByteArray b = expr.toUtf8();
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(b), ctx);
    xmlXPathFreeContext(ctx);
    if (!obj) {
        throw EDOMError(QStringLiteral("Invalid XPath expression \"%1\"%2")
                            .arg(expr, sink.message.isEmpty() ? String() : QStringLiteral(": ") + sink.message));
    }
    if (obj->type != XPATH_NODESET) {
        xmlXPathFreeObject(obj);
        throw EDOMError(QStringLiteral("The XPath expression \"%1\" does not select nodes").arg(expr));
    }
    std::vector<xmlNodePtr> out;
    if (obj->nodesetval) {
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = obj->nodesetval->nodeTab[i];
            if (n && n->type != XML_NAMESPACE_DECL) out.push_back(n);
        }
    }
    xmlXPathFreeObject(obj);
    return out;
}

// One node's markup, UTF-8 without escaping non-ASCII text.
String dumpNode(xmlNodePtr n) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    // Attribute values are written as character references unless the tree
    // has an encoding; give it one for the dump.
    xmlDocPtr doc = n->doc;
    const xmlChar* savedEncoding = doc ? doc->encoding : nullptr;
    if (doc && !savedEncoding) doc->encoding = BAD_CAST "UTF-8";
    xmlSaveTree(save, n);
    xmlSaveClose(save);
    if (doc && !savedEncoding) doc->encoding = nullptr;
    String r = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    if (n->type == XML_ATTRIBUTE_NODE && r.startsWith(QLatin1Char(' '))) r.remove(0, 1);
    return r;
}

String dumpDocument(xmlNodePtr docNode) {
    String r;
    for (xmlNodePtr c = docNode->children; c; c = c->next) r += dumpNode(c) + QStringLiteral("\r\n");
    return r;
}

}  // namespace

// ------------------------------------------------------------------ Node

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
    default: return fromXml(node_->name);
    }
}

String Node::text() const {
    if (!node_) return {};
    return takeXml(xmlNodeGetContent(node_));
}

void Node::setText(const String& value) {
    if (!node_) return;
    const QByteArray b = value.toUtf8();
    switch (node_->type) {
    case XML_ELEMENT_NODE: {
        while (xmlNodePtr c = node_->children) {
            xmlUnlinkNode(c);
            d_->floating.insert(c);
        }
        if (!value.isEmpty()) link(node_, xmlNewDocText(node_->doc, X(b)), nullptr);
        break;
    }
    case XML_ATTRIBUTE_NODE: setAttrValue(reinterpret_cast<xmlAttrPtr>(node_), value); break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: xmlNodeSetContent(node_, X(b)); break;
    default: throw EDOMError(QStringLiteral("The text of a %1 node cannot be set").arg(nodeName()));
    }
    d_->changed();
}

Node Node::parentNode() const {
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

Document Node::ownerDocument() const { return Document(d_); }

NodeList Node::childNodes() const {
    if (!node_) return {};
    return NodeList(d_, NodeList::Kind::Children, node_, {});
}

NodeList Node::selectNodes(const String& xpath) const {
    if (!node_) return {};
    NodeList list(d_, NodeList::Kind::Select, node_, xpath);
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
    if (!node_ || !newChild.node_) throw EDOMError(QStringLiteral("A node is missing for the insertion"));
    xmlNodePtr cur = newChild.node_;
    if (newChild.d_ != d_ || docOf(cur) != docOf(node_))
        throw EDOMError(QStringLiteral("The node belongs to another document"));
    const bool toDocument = isDocument(node_);
    if (node_->type != XML_ELEMENT_NODE && !toDocument)
        throw EDOMError(QStringLiteral("A %1 node cannot have children").arg(nodeName()));
    switch (cur->type) {
    case XML_ELEMENT_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
        if (!toDocument) break;
        [[fallthrough]];
    default: throw EDOMError(QStringLiteral("A %1 node cannot be inserted here").arg(newChild.nodeName()));
    }
    if (toDocument && cur->type == XML_ELEMENT_NODE) {
        xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(node_));
        if (root && root != cur)
            throw EDOMError(QStringLiteral("Only one top level element is allowed in an XML document"));
    }
    xmlNodePtr ref = refChild.node_;
    if (ref && ref->parent != node_) throw EDOMError(QStringLiteral("The reference node is not a child of this node"));
    for (xmlNodePtr p = node_; p; p = p->parent)
        if (p == cur) throw EDOMError(QStringLiteral("A node cannot be inserted under itself"));
    if (ref == cur) return newChild;
    if (cur->parent) xmlUnlinkNode(cur);
    else d_->floating.erase(cur);
    link(node_, cur, ref);
    d_->changed();
    return newChild;
}

void Node::remove() {
    if (!node_ || !node_->parent || isDocument(node_)) return;
    xmlUnlinkNode(node_);
    d_->floating.insert(node_);
    d_->changed();
}

String Node::getAttribute(const String& name) const {
    if (!node_ || node_->type != XML_ELEMENT_NODE) return {};
    xmlAttrPtr a = findAttr(node_, name);
    return a ? takeXml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))) : String();
}

bool Node::hasAttribute(const String& name) const {
    return node_ && node_->type == XML_ELEMENT_NODE && findAttr(node_, name) != nullptr;
}

void Node::setAttribute(const String& name, const String& value) {
    if (!node_ || node_->type != XML_ELEMENT_NODE)
        throw EDOMError(QStringLiteral("Attributes can only be set on elements, not on a %1 node").arg(nodeName()));
    checkName(name);
    if (xmlAttrPtr a = findAttr(node_, name)) {
        setAttrValue(a, value);
    } else {
        const QByteArray n = name.toUtf8(), v = value.toUtf8();
        xmlNewProp(node_, X(n), X(v));
    }
    d_->changed();
}

void Node::removeAttribute(const String& name) {
    if (!node_ || node_->type != XML_ELEMENT_NODE) return;
    if (xmlAttrPtr a = findAttr(node_, name)) Node(d_, reinterpret_cast<xmlNodePtr>(a)).remove();
}

String Node::xml() const {
    if (!node_) return {};
    return isDocument(node_) ? dumpDocument(node_) : dumpNode(node_);
}

// -------------------------------------------------------------- NodeList

NodeList::NodeList(std::shared_ptr<detail::DocData> d, Kind kind, _xmlNode* context, const String& xpath)
    : d_(std::move(d)), kind_(kind), context_(context), xpath_(xpath) {}

void NodeList::refresh() const {
    if (kind_ == Kind::None || generation_ == d_->generation) return;
    items_.clear();
    xmlNodePtr context = (kind_ == Kind::DocumentChildren || kind_ == Kind::DocumentSelect)
                             ? reinterpret_cast<xmlNodePtr>(d_->doc)
                             : context_;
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
    if (index < 0 || index >= int(items_.size())) return {};
    return Node(d_, items_[size_t(index)]);
}

std::vector<Node> NodeList::snapshot() const {
    refresh();
    std::vector<Node> out;
    out.reserve(items_.size());
    for (xmlNodePtr n : items_) out.push_back(Node(d_, n));
    return out;
}

// -------------------------------------------------------------- Document

void Document::requireDocument() const {
    if (!d_) throw EDOMError(QStringLiteral("There is no document"));
}

Document Document::create() {
    initLibrary();
    auto d = std::make_shared<detail::DocData>();
    d->doc = xmlNewDoc(BAD_CAST "1.0");
    return Document(d);
}

void Document::loadXML(const String& text) {
    if (!d_) *this = create();
    xmlDocPtr doc = parse(text.toUtf8(), {}, true);
    // The declaration still says how the document is to be saved.
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']+)["'])"));
    const auto m = decl.match(text);
    if (doc->encoding) xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = m.hasMatch() ? xmlStrdup(X(m.captured(1).toUtf8())) : nullptr;
    d_->retired.push_back(d_->doc);
    d_->doc = doc;
    d_->changed();
}

void Document::load(const String& fileName) {
    if (!d_) *this = create();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EParseError(XML_IO_LOAD_ERROR, QStringLiteral("Cannot open the file: %1").arg(f.errorString()), 0, 0,
                          fileName, {});
    const QByteArray data = f.readAll();
    xmlDocPtr doc = parse(data, fileName, false);
    d_->retired.push_back(d_->doc);
    d_->doc = doc;
    d_->changed();
}

QByteArray Document::toBytes() const {
    if (!d_) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    const char* enc = d_->doc->encoding ? reinterpret_cast<const char*>(d_->doc->encoding) : "UTF-8";
    xmlDocDumpFormatMemoryEnc(d_->doc, &mem, &size, enc, 1);
    if (!mem) throw EDOMError(QStringLiteral("The document cannot be written in the encoding %1").arg(enc));
    QByteArray r(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return r;
}

void Document::save(const String& fileName) const {
    if (!d_) return;
    const QByteArray bytes = toBytes();
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw rtl::EInOutError(QStringLiteral("Cannot write the file %1: %2").arg(fileName, f.errorString()));
}

String Document::xml() const { return d_ ? dumpDocument(reinterpret_cast<xmlNodePtr>(d_->doc)) : String(); }

Node Document::asNode() const { return d_ ? Node(d_, reinterpret_cast<xmlNodePtr>(d_->doc)) : Node(); }

Node Document::documentElement() const {
    if (!d_) return {};
    xmlNodePtr root = xmlDocGetRootElement(d_->doc);
    return root ? Node(d_, root) : Node();
}

NodeList Document::childNodes() const {
    return d_ ? NodeList(d_, NodeList::Kind::DocumentChildren, nullptr, {}) : NodeList();
}

NodeList Document::selectNodes(const String& xpath) const {
    if (!d_) return {};
    NodeList list(d_, NodeList::Kind::DocumentSelect, nullptr, xpath);
    list.items_ = evalXPath(reinterpret_cast<xmlNodePtr>(d_->doc), xpath);
    list.generation_ = d_->generation;
    return list;
}

Node Document::adopt(_xmlNode* n) {
    if (!n) throw EDOMError(QStringLiteral("The node could not be made"));
    d_->floating.insert(n);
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
    if (node.isNull() || isDocument(node.node_)) throw EDOMError(QStringLiteral("This node cannot be copied"));
    return adopt(xmlDocCopyNode(node.node_, d_->doc, deep ? 1 : 2));
}

}  // namespace xml
