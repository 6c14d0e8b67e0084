// A small DOM over libxml2: documents shared by reference, live node lists,
// XPath selection, parse errors with position, serialisation and save.
#pragma once

#include "rtl/SysUtils.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

struct _xmlNode;

namespace xml {

using rtl::String;

// Errors the DOM reports: invalid names, wrong node kinds, bad XPath, I/O.
RTL_EXCEPTION_CLASS(EDOMError, rtl::Exception)

// A document that does not parse (or a file that cannot be read).
// Message holds the reason; the other fields say where.
class EParseError : public EDOMError {
public:
    EParseError(int code, const String& reason, int line, int column, const String& url,
                const String& sourceText)
        : EDOMError(reason), ErrorCode(code), Reason(reason), Line(line), Column(column),
          Url(url), SourceText(sourceText) {}

    int ErrorCode;
    String Reason;
    int Line;          // 1-based, 0 when the source could not be read at all
    int Column;        // 1-based
    String Url;        // the file loaded; empty for text
    String SourceText; // the text of the failing line

    String ClassName() const override { return QStringLiteral("EParseError"); }

protected:
    QStringList ancestry() const override {
        QStringList l = EDOMError::ancestry();
        l.prepend(QStringLiteral("EParseError"));
        return l;
    }
};

enum class NodeType { Element, Attribute, Text, CData, EntityReference, ProcessingInstruction, Comment, Document, Other };

namespace detail {
struct DocData;
}

class Document;
class NodeList;

// A handle on one node; copies refer to the same node and keep its document
// alive. A node removed from its tree (or left in a tree replaced by a load)
// stays valid for as long as a handle refers to it or to a node under it, and
// is freed when the last such handle goes.
class Node {
public:
    Node() = default;
    Node(const Node& other);
    Node(Node&& other) noexcept;
    Node& operator=(const Node& other);
    Node& operator=(Node&& other) noexcept;
    ~Node();

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const Node& other) const { return node_ == other.node_; }
    bool operator!=(const Node& other) const { return node_ != other.node_; }

    NodeType type() const;
    // DOM names: the qualified name of elements and attributes, "#text",
    // "#cdata-section", "#comment", "#document", the target of instructions.
    String nodeName() const;
    // Concatenated text of the node and its descendants.
    String text() const;
    // Elements: the children are replaced by one text node (none for '').
    void setText(const String& value);

    // The DOM parent: the document for the root element, null for attributes.
    Node parentNode() const;
    // The element an attribute belongs to.
    Node ownerElement() const;
    Node nextSibling() const;
    Document ownerDocument() const;

    NodeList childNodes() const;
    // Nodes the XPath expression selects with this node as context.
    NodeList selectNodes(const String& xpath) const;
    Node selectSingleNode(const String& xpath) const;

    // Inserts newChild (moving it when it already has a parent) before refChild,
    // or as the last child when refChild is null. Returns newChild.
    Node insertBefore(const Node& newChild, const Node& refChild);
    Node appendChild(const Node& newChild) { return insertBefore(newChild, Node()); }
    // Detaches the node from its parent (an attribute from its element). The
    // node stays usable for as long as it is referenced.
    void remove();

    String getAttribute(const String& name) const;
    bool hasAttribute(const String& name) const;
    void setAttribute(const String& name, const String& value);
    void removeAttribute(const String& name);

    // The node's XML; for the document each top-level node followed by CR LF.
    String xml() const;

private:
    friend class Document;
    friend class NodeList;
    Node(std::shared_ptr<detail::DocData> d, _xmlNode* n);
    std::shared_ptr<detail::DocData> d_;
    _xmlNode* node_ = nullptr;
};

// A live list: it is evaluated again whenever the document changed since the
// last look, so removals and insertions show at once.
class NodeList {
public:
    NodeList() = default;

    bool isNull() const { return kind_ == Kind::None; }
    int count() const;
    Node item(int index) const;  // null when out of range
    // The nodes as they stand now.
    std::vector<Node> snapshot() const;

private:
    friend class Node;
    friend class Document;
    enum class Kind { None, Children, DocumentChildren, Select, DocumentSelect };
    NodeList(std::shared_ptr<detail::DocData> d, Kind kind, const Node& context, const String& xpath);
    void refresh() const;

    std::shared_ptr<detail::DocData> d_;
    Kind kind_ = Kind::None;
    Node context_;  // held, so the nodes under it stay valid
    // Valid only while generation_ matches the document's: every change that
    // can free a node moves the generation on first.
    String xpath_;
    mutable std::vector<_xmlNode*> items_;
    mutable uint64_t generation_ = UINT64_MAX;
};

// A handle on a document; copies share it. A default-constructed handle is null.
class Document {
public:
    Document() = default;
    static Document create();

    bool isNull() const { return d_ == nullptr; }
    explicit operator bool() const { return d_ != nullptr; }
    bool operator==(const Document& other) const { return d_ == other.d_; }

    // Replace the content (a null handle gets a new document); on failure EParseError is raised and the content stays.
    void loadXML(const String& text);
    // fileName may be a path or a file: URL.
    void load(const String& fileName);
    // The document encoded as its declaration says (UTF-8 by default), indented.
    QByteArray toBytes() const;
    // Writes through a temporary file, so a failed save leaves the old file whole.
    void save(const String& fileName) const;

    String xml() const;
    Node asNode() const;
    Node documentElement() const;
    NodeList childNodes() const;
    NodeList selectNodes(const String& xpath) const;

    Node createElement(const String& name);  // raises EDOMError on an invalid name
    Node createTextNode(const String& data);
    Node createCDATASection(const String& data);
    // A copy of a node of any document, owned by this one and not yet in its tree.
    Node importNode(const Node& node, bool deep);

    // Nodes kept outside the current tree because handles still refer to them
    // (removed subtrees, unattached new nodes, trees replaced by a load).
    size_t retainedNodeCount() const;
    // Nodes of the current tree, the document node included.
    size_t treeNodeCount() const;

private:
    friend class Node;
    explicit Document(std::shared_ptr<detail::DocData> d) : d_(std::move(d)) {}
    void requireDocument() const;
    // Registers a node made for this document and not yet in its tree.
    Node adopt(_xmlNode* n);
    std::shared_ptr<detail::DocData> d_;
};

}  // namespace xml
