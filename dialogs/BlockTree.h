#pragma once

#include "platform/ui/GridModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// A node's text as a key that matches the texts a case-insensitive comparison folds alike.
struct TFoldedText
{
    QString Text;
};
bool operator==(const TFoldedText& a, const TFoldedText& b);
size_t qHash(const TFoldedText& key, size_t seed = 0);

// A node of the block tree: a data file, a sheet of it or a block. A read of many blocks makes a
// node per block, so a block node holds no more than its place in the tree, the first row that
// keeps it and its check image; its text is the block name of that row, read when asked.
class TBlockTreeNode
{
public:
    enum class TLevel : quint8
    {
        File,
        Sheet,
        Block,
    };

    TBlockTreeNode* Parent() const { return m_parent; }
    // The place among its siblings (the roots for a file node). A block finds it in its
    // parent's list: it keeps none of its own.
    int Index() const;
    // Only file and sheet nodes ever have children: a block node is always a leaf.
    int ChildCount() const;
    TBlockTreeNode* Child(int i) const;
    TLevel Level() const { return m_level; }
    // The check image: 1 checked, 0 unchecked.
    int Image() const { return m_image; }

private:
    friend class TBlockTreeModel;
    friend class TBlockTreeFolder;
    // Sets the place of a folder; a block keeps none.
    void SetIndex(int index);
    TBlockTreeNode* m_parent = nullptr;
    // The first block row that keeps the node, -1 for none.
    int m_row = -1;
    TLevel m_level = TLevel::Block;
    quint8 m_image = 0;
    // In the tree (or about to join it within a build); false for a node freed for reuse.
    bool m_live = false;
    // Its text is kept apart: the rows that share it spell the name in other letter cases.
    bool m_pinned = false;
};

// A file or sheet node: few of them, each with its text and its children.
class TBlockTreeFolder : public TBlockTreeNode
{
public:
    explicit TBlockTreeFolder(TLevel level, QString text);
    QString Text;
    std::vector<TBlockTreeNode*> Children;

private:
    friend class TBlockTreeNode;
    int m_index = 0;
};

class TBlockTreeModel;

// Nodes by folded text: an open table of node pointers, probed in a line from the text's hash.
// A read of many blocks indexes hundreds of thousands of siblings, and an entry costs a pointer,
// not a copy of its text; the texts are asked of the tree when the table grows.
class TNodeIndex
{
public:
    // The node of a text that folds like `text`, null for none.
    TBlockTreeNode* Find(const QString& text) const;
    // Makes `node` the node of its text, replacing one of the same folded text; the tree must
    // tell the texts of the nodes already in (Insert gives the text of the new one).
    void Insert(const QString& text, TBlockTreeNode* node, const TBlockTreeModel& tree);
    // Room for `count` nodes without growing.
    void Reserve(std::size_t count, const TBlockTreeModel& tree);
    void Clear();
    std::size_t Size() const { return m_count; }

private:
    std::size_t SlotOf(const QString& text, std::size_t hash, const TBlockTreeModel* tree) const;
    void Rehash(std::size_t size, const TBlockTreeModel& tree);
    std::vector<TBlockTreeNode*> m_slots;
    // Eight bits of each node's hash: most nodes on a line of probes are told apart by them,
    // without folding their texts.
    std::vector<std::uint8_t> m_tags;
    std::size_t m_count = 0;
    // The tree that told the texts, for Find.
    const TBlockTreeModel* m_tree = nullptr;
};

// The block tree of the selection window as the tree view shows it: files, their sheets and
// their blocks, one column of node texts with the check images (the block columns beside it
// are drawn by the window from the block rows). The tree follows the block table's rows as
// they move, go or come, so every row finds its node and every node its first row without a
// search; the table reports each of its row operations to it.
class TBlockTreeModel : public QAbstractItemModel, private TTableListener
{
public:
    static constexpr int ImageRole = Qt::UserRole + 1;
    static constexpr int ColumnCount = 5;

    explicit TBlockTreeModel(const TStringGridModel& rows, QObject* parent = nullptr);
    ~TBlockTreeModel() override;

    int RootCount() const { return static_cast<int>(m_roots.size()); }
    TBlockTreeNode* Root(int i) const;
    TBlockTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TBlockTreeNode* node, int column = 0) const;
    // The node is in the tree (not removed since it was handed out).
    bool Holds(const TBlockTreeNode* node) const { return node != nullptr && node->m_live; }
    QString Text(const TBlockTreeNode* node) const;

    // The node of block row `row`, null for none; rows below 1 keep none.
    TBlockTreeNode* NodeOfRow(int row) const;
    void SetNodeOfRow(int row, TBlockTreeNode* node);
    // The first block row from 1 on that keeps the node, -1 for none (also for a folder).
    int FirstRowOf(const TBlockTreeNode* node) const;
    // Some row keeps the node, folder or not.
    bool Kept(const TBlockTreeNode* node) const;
    void SetImage(TBlockTreeNode* node, int image);

    // Adds the nodes of the block rows from firstRow on: a file node found among the roots from
    // the first, a sheet or block among its siblings from the last, texts compared ignoring
    // case; every row keeps the deepest node of its names. Existing folders that receive a row
    // are put into `expand`; every row's node takes the image imageOf(row). Returns the file
    // node of the last row, null for none.
    TBlockTreeNode* Build(int firstRow, std::vector<TBlockTreeNode*>& expand,
                          const std::function<int(int row)>& imageOf);
    // Takes the node and everything below it out of the tree; rows that kept them keep none.
    void Remove(TBlockTreeNode* node);
    // Moves the node to place `to` among its siblings.
    void Move(TBlockTreeNode* node, int to);
    // Empties the tree; no row keeps a node.
    void Clear();
    // Every node, depth first, parents before their children.
    void ForEach(const std::function<void(TBlockTreeNode*)>& visit) const;
    static void ForEachBelow(TBlockTreeNode* node, const std::function<void(TBlockTreeNode*)>& visit);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // TTableListener: the row of each node follows its row through the table's operations.
    void TableCellsChanged(const TGridRect&) override {}
    void TableSizeChanged(int oldColCount, int oldRowCount) override;
    void TableFixedChanged() override {}
    void TableRowMoved(int fromIndex, int toIndex) override;
    void TableColumnMoved(int, int) override {}
    void TableColumnDeleted(int) override {}
    void TableRowsDeleted(const std::vector<int>& newIndex) override;
    void TableRowsPermuted(const std::vector<int>& order) override;
    void TableRowsExchanged(int row1, int row2) override;
    void TableRowInserted(int row) override;
    void TableGoing() override;

    // One Build: the look-ups by text it makes and the nodes it adds until they join the tree.
    class TBuilder;

    std::vector<TBlockTreeNode*>& ChildrenOf(TBlockTreeNode* parent);
    const std::vector<TBlockTreeNode*>& ChildrenOf(const TBlockTreeNode* parent) const;
    TBlockTreeNode* NewNode(TBlockTreeNode::TLevel level, const QString& text);
    void FreeNode(TBlockTreeNode* node);
    void DeleteFolders();
    // Rows changed places: the first row of every node is found again when next asked.
    void RowsMoved() { m_rowsValid = false; }
    void FindRows() const;
    // A row stops keeping its node.
    void Forget(TBlockTreeNode* node) const;
    // The text a row gives the node of its level.
    QString RowText(TBlockTreeNode::TLevel level, int row) const;

    const TStringGridModel* m_table;
    std::vector<TBlockTreeNode*> m_roots;
    // The node of every table row by its index (null for none).
    std::vector<TBlockTreeNode*> m_rowNodes;
    mutable bool m_rowsValid = true;
    // Block nodes come from chunks of many: a read of many blocks costs no allocation a node.
    std::vector<std::unique_ptr<TBlockTreeNode[]>> m_chunks;
    int m_chunkUsed = 0;
    std::vector<TBlockTreeNode*> m_free;
    // The roots by folded text, the first of each text; rebuilt by the next build after roots
    // went or moved.
    TNodeIndex m_rootIndex;
    bool m_rootIndexValid = false;
    // The texts of the few block nodes that rows of other letter cases share.
    QHash<const TBlockTreeNode*, QString> m_pinned;
};
