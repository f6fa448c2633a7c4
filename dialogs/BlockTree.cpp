#include "dialogs/BlockTree.h"

#include "model/BlockTable.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <bit>
#include <unordered_set>
#include <utility>

namespace {

// The name a block without one was read with, and how its node shows it.
const QString NullBlockText = QStringLiteral("NULL_STRING");
const QString NullBlockShown = QStringLiteral("    ");

constexpr int ChunkSize = 4096;

// The code point of `text` at `i` folded on its own, `i` moved past it; a lone surrogate stands
// for itself.
char32_t NextFolded(const QString& text, qsizetype& i)
{
    return QChar::toCaseFolded(NextCharacter(text, i));
}

bool SameNodeText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const std::vector<TBlockTreeNode*>& NoChildren()
{
    static const std::vector<TBlockTreeNode*> none;
    return none;
}

} // namespace

// Node texts match as QString's case-insensitive comparison matches them: code point by code
// point, each folded on its own. The fold is taken as the key is hashed and compared, so the
// index holds the node's own text rather than a folded copy of it.
bool operator==(const TFoldedText& a, const TFoldedText& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.Text.size() && j < b.Text.size()) {
        if (NextFolded(a.Text, i) != NextFolded(b.Text, j))
            return false;
    }
    return i == a.Text.size() && j == b.Text.size();
}

size_t qHash(const TFoldedText& key, size_t seed)
{
    // FNV-1a over the folded code points, then mixed with the seed.
    quint64 h = 14695981039346656037ULL;
    for (qsizetype i = 0; i < key.Text.size();) {
        h ^= NextFolded(key.Text, i);
        h *= 1099511628211ULL;
    }
    return qHash(h, seed);
}

// ---- index by folded text ---------------------------------------------------------------------

namespace {

std::uint8_t HashTag(std::size_t hash)
{
    return static_cast<std::uint8_t>(hash >> 24);
}

} // namespace

std::size_t TNodeIndex::SlotOf(const QString& text, std::size_t hash, const TBlockTreeModel* tree) const
{
    const std::size_t mask = m_slots.size() - 1;
    const std::uint8_t tag = HashTag(hash);
    const TFoldedText key{text};
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TBlockTreeNode* node = m_slots[i];
        if (node == nullptr || (m_tags[i] == tag && TFoldedText{tree->Text(node)} == key))
            return i;
    }
}

TBlockTreeNode* TNodeIndex::Find(const QString& text) const
{
    if (m_count == 0)
        return nullptr;
    return m_slots[SlotOf(text, qHash(TFoldedText{text}), m_tree)];
}

void TNodeIndex::Insert(const QString& text, TBlockTreeNode* node, const TBlockTreeModel& tree)
{
    // At most four slots in five taken.
    if ((m_count + 1) * 5 > m_slots.size() * 4)
        Rehash(std::max<std::size_t>(16, std::bit_ceil((m_count + 1) * 2)), tree);
    m_tree = &tree;
    const std::size_t hash = qHash(TFoldedText{text});
    const std::size_t i = SlotOf(text, hash, &tree);
    if (m_slots[i] == nullptr)
        ++m_count;
    m_slots[i] = node;
    m_tags[i] = HashTag(hash);
}

void TNodeIndex::Reserve(std::size_t count, const TBlockTreeModel& tree)
{
    const std::size_t size = std::max<std::size_t>(16, std::bit_ceil((count * 5 + 3) / 4));
    if (size > m_slots.size())
        Rehash(size, tree);
}

void TNodeIndex::Rehash(std::size_t size, const TBlockTreeModel& tree)
{
    std::vector<TBlockTreeNode*> old(size, nullptr);
    old.swap(m_slots);
    m_tags.assign(size, 0);
    m_tree = &tree;
    const std::size_t mask = m_slots.size() - 1;
    for (TBlockTreeNode* node : old) {
        if (node == nullptr)
            continue;
        const std::size_t hash = qHash(TFoldedText{tree.Text(node)});
        std::size_t i = hash & mask;
        while (m_slots[i] != nullptr)
            i = (i + 1) & mask;
        m_slots[i] = node;
        m_tags[i] = HashTag(hash);
    }
}

void TNodeIndex::Clear()
{
    m_slots = std::vector<TBlockTreeNode*>();
    m_tags = std::vector<std::uint8_t>();
    m_count = 0;
}

// ---- nodes -------------------------------------------------------------------------------------

int TBlockTreeNode::ChildCount() const
{
    if (m_level == TLevel::Block)
        return 0;
    return static_cast<int>(static_cast<const TBlockTreeFolder*>(this)->Children.size());
}

TBlockTreeNode* TBlockTreeNode::Child(int i) const
{
    if (i < 0 || i >= ChildCount())
        return nullptr;
    return static_cast<const TBlockTreeFolder*>(this)->Children[static_cast<size_t>(i)];
}

int TBlockTreeNode::Index() const
{
    if (m_level != TLevel::Block)
        return static_cast<const TBlockTreeFolder*>(this)->m_index;
    if (m_parent == nullptr)
        return -1;
    const std::vector<TBlockTreeNode*>& siblings = static_cast<const TBlockTreeFolder*>(m_parent)->Children;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return it != siblings.end() ? static_cast<int>(it - siblings.begin()) : -1;
}

void TBlockTreeNode::SetIndex(int index)
{
    if (m_level != TLevel::Block)
        static_cast<TBlockTreeFolder*>(this)->m_index = index;
}

TBlockTreeFolder::TBlockTreeFolder(TLevel level, QString text) : Text(std::move(text))
{
    m_level = level;
    m_live = true;
}

// ---- the model ---------------------------------------------------------------------------------

TBlockTreeModel::TBlockTreeModel(const TStringGridModel& rows, QObject* parent)
    : QAbstractItemModel(parent), m_table(&rows)
{
    m_rowNodes.resize(static_cast<size_t>(rows.RowCount()), nullptr);
    rows.AddListener(this);
}

TBlockTreeModel::~TBlockTreeModel()
{
    if (m_table != nullptr)
        m_table->RemoveListener(this);
    DeleteFolders();
}

void TBlockTreeModel::DeleteFolders()
{
    // Block nodes live in the chunks; the folders are the tree's own.
    std::vector<TBlockTreeNode*> folders;
    ForEach([&](TBlockTreeNode* n) {
        if (n->m_level != TBlockTreeNode::TLevel::Block)
            folders.push_back(n);
    });
    for (TBlockTreeNode* n : folders)
        delete static_cast<TBlockTreeFolder*>(n);
    m_roots.clear();
}

TBlockTreeNode* TBlockTreeModel::Root(int i) const
{
    return i >= 0 && i < RootCount() ? m_roots[static_cast<size_t>(i)] : nullptr;
}

TBlockTreeNode* TBlockTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TBlockTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TBlockTreeModel::IndexOf(const TBlockTreeNode* node, int column) const
{
    if (!Holds(node))
        return QModelIndex();
    return createIndex(node->Index(), column, const_cast<TBlockTreeNode*>(node));
}

std::vector<TBlockTreeNode*>& TBlockTreeModel::ChildrenOf(TBlockTreeNode* parent)
{
    if (parent == nullptr)
        return m_roots;
    return static_cast<TBlockTreeFolder*>(parent)->Children;
}

const std::vector<TBlockTreeNode*>& TBlockTreeModel::ChildrenOf(const TBlockTreeNode* parent) const
{
    if (parent == nullptr)
        return m_roots;
    if (parent->m_level == TBlockTreeNode::TLevel::Block)
        return NoChildren();
    return static_cast<const TBlockTreeFolder*>(parent)->Children;
}

QString TBlockTreeModel::RowText(TBlockTreeNode::TLevel level, int row) const
{
    if (m_table == nullptr)
        return QString();
    switch (level) {
    case TBlockTreeNode::TLevel::File:
        return m_table->Cells(TBlockRow::FileName, row);
    case TBlockTreeNode::TLevel::Sheet:
        return m_table->Cells(TBlockRow::SheetName, row);
    case TBlockTreeNode::TLevel::Block:
        break;
    }
    const QString& name = m_table->Cells(TBlockRow::SourceName, row);
    return name == NullBlockText ? NullBlockShown : name;
}

QString TBlockTreeModel::Text(const TBlockTreeNode* node) const
{
    if (node == nullptr)
        return QString();
    if (node->m_level != TBlockTreeNode::TLevel::Block)
        return static_cast<const TBlockTreeFolder*>(node)->Text;
    if (node->m_pinned)
        return m_pinned.value(node);
    const int row = FirstRowOf(node);
    return row >= 1 ? RowText(node->m_level, row) : QString();
}

TBlockTreeNode* TBlockTreeModel::NewNode(TBlockTreeNode::TLevel level, const QString& text)
{
    if (level != TBlockTreeNode::TLevel::Block)
        return new TBlockTreeFolder(level, text);
    TBlockTreeNode* node = nullptr;
    if (!m_free.empty()) {
        node = m_free.back();
        m_free.pop_back();
        *node = TBlockTreeNode();
    } else {
        if (m_chunks.empty() || m_chunkUsed == ChunkSize) {
            m_chunks.push_back(std::make_unique<TBlockTreeNode[]>(ChunkSize));
            m_chunkUsed = 0;
        }
        node = &m_chunks.back()[static_cast<size_t>(m_chunkUsed++)];
    }
    node->m_level = level;
    node->m_live = true;
    return node;
}

void TBlockTreeModel::FreeNode(TBlockTreeNode* node)
{
    node->m_live = false;
    if (node->m_pinned)
        m_pinned.remove(node);
    if (node->m_level != TBlockTreeNode::TLevel::Block) {
        delete static_cast<TBlockTreeFolder*>(node);
        return;
    }
    m_free.push_back(node);
}

// ---- rows and nodes ----------------------------------------------------------------------------

TBlockTreeNode* TBlockTreeModel::NodeOfRow(int row) const
{
    if (row < 1 || row >= static_cast<int>(m_rowNodes.size()))
        return nullptr;
    return m_rowNodes[static_cast<size_t>(row)];
}

void TBlockTreeModel::Forget(TBlockTreeNode* node) const
{
    if (node != nullptr)
        node->m_row = -1;
    m_rowsValid = false;
}

void TBlockTreeModel::SetNodeOfRow(int row, TBlockTreeNode* node)
{
    if (row < 1 || row >= static_cast<int>(m_rowNodes.size()))
        return;
    TBlockTreeNode*& slot = m_rowNodes[static_cast<size_t>(row)];
    if (slot == node)
        return;
    if (slot != nullptr && slot->m_row == row)
        Forget(slot);
    slot = node;
    // Rows are mostly given nodes in their order (a read): the first row is known at once.
    if (node != nullptr && m_rowsValid && (node->m_row < 0 || row < node->m_row))
        node->m_row = row;
}

void TBlockTreeModel::FindRows() const
{
    for (TBlockTreeNode* n : m_rowNodes) {
        if (n != nullptr)
            n->m_row = -1;
    }
    for (size_t r = m_rowNodes.size(); r-- > 1;) {
        if (TBlockTreeNode* n = m_rowNodes[r])
            n->m_row = static_cast<int>(r);
    }
    m_rowsValid = true;
}

int TBlockTreeModel::FirstRowOf(const TBlockTreeNode* node) const
{
    if (!Holds(node) || node->ChildCount() > 0)
        return -1;
    if (!m_rowsValid)
        FindRows();
    return node->m_row;
}

bool TBlockTreeModel::Kept(const TBlockTreeNode* node) const
{
    if (!Holds(node))
        return false;
    if (!m_rowsValid)
        FindRows();
    return node->m_row >= 1;
}

void TBlockTreeModel::SetImage(TBlockTreeNode* node, int image)
{
    // The view reads the image as it paints; whoever changes one repaints the tree. Telling the
    // view of each node would have it look the node up among all the lines it shows.
    if (Holds(node))
        node->m_image = static_cast<quint8>(image);
}

// ---- building and changing the tree ------------------------------------------------------------

class TBlockTreeModel::TBuilder
{
public:
    TBuilder(TBlockTreeModel& tree, std::vector<TBlockTreeNode*>& expand) : m_tree(tree), m_expand(expand)
    {
        // The roots' index outlives the build: one read a file, of many files, would else index
        // all the files before it each time.
        if (tree.m_rootIndexValid)
            m_index.emplace(nullptr, std::move(tree.m_rootIndex));
        tree.m_rootIndex.Clear();
        tree.m_rootIndexValid = false;
    }

    // Finds or adds the nodes of row r's file, sheet and block, and answers the file's node.
    TBlockTreeNode* PlaceRow(int r, const std::function<int(int row)>& imageOf)
    {
        const TStringGridModel& g = *m_tree.m_table;
        const QString& fileName = g.Cells(TBlockRow::FileName, r);
        const QString& sheet = g.Cells(TBlockRow::SheetName, r);
        const QString& block = g.Cells(TBlockRow::SourceName, r);
        TBlockTreeNode* file = FindOrAdd(nullptr, TBlockTreeNode::TLevel::File, fileName);
        TBlockTreeNode* current = file;
        if (!sheet.isEmpty())
            current = FindOrAdd(current, TBlockTreeNode::TLevel::Sheet, sheet);
        if (!block.isEmpty())
            current = BlockNode(current, block, r);
        m_tree.SetNodeOfRow(r, current);
        if (imageOf)
            current->m_image = static_cast<quint8>(imageOf(r));
        return file;
    }

    // The new nodes of parents already shown join them, in one insertion each; the roots' index
    // is kept for the next build, and new folders keep no room to spare.
    void Finish()
    {
        // The look-ups go first: the lists below may be copied, and a read of many blocks indexed
        // as many nodes.
        if (const auto roots = m_index.find(nullptr); roots != m_index.end()) {
            m_tree.m_rootIndex = std::move(roots->second);
            m_tree.m_rootIndexValid = true;
        }
        m_index.clear();
        for (auto& [parent, kids] : m_pending) {
            std::vector<TBlockTreeNode*>& into = m_tree.ChildrenOf(parent);
            const int first = static_cast<int>(into.size());
            m_tree.beginInsertRows(m_tree.IndexOf(parent), first, first + static_cast<int>(kids.size()) - 1);
            // A read that brings many blocks leaves their list no room to spare; a read of a few
            // lets it grow as lists do, so that many small reads do not copy it each time.
            if (kids.size() > into.size() / 8)
                into.reserve(into.size() + kids.size());
            for (TBlockTreeNode* kid : kids) {
                kid->SetIndex(static_cast<int>(into.size()));
                into.push_back(kid);
            }
            m_tree.endInsertRows();
        }
        for (const TBlockTreeNode* folder : m_newFolders)
            const_cast<TBlockTreeFolder*>(static_cast<const TBlockTreeFolder*>(folder))->Children.shrink_to_fit();
    }

private:
    // A folder of the text among the parent's children, expanded when it was there, else new.
    TBlockTreeNode* FindOrAdd(TBlockTreeNode* parent, TBlockTreeNode::TLevel level, const QString& text)
    {
        TBlockTreeNode* found = Find(parent, text);
        if (found == nullptr)
            return Add(parent, level, text);
        if (m_expanded.insert(found).second)
            m_expand.push_back(found);
        return found;
    }

    // The block node of the text under the parent, new when there is none.
    TBlockTreeNode* BlockNode(TBlockTreeNode* parent, const QString& block, int r)
    {
        TBlockTreeNode* found = Find(parent, block);
        if (found == nullptr)
            return Add(parent, TBlockTreeNode::TLevel::Block, block == NullBlockText ? NullBlockShown : block);
        if (found->m_level == TBlockTreeNode::TLevel::Block && !found->m_pinned) {
            // A row of another letter case shares the node: it keeps the text it showed.
            const QString shown = m_tree.Text(found);
            if (shown != m_tree.RowText(TBlockTreeNode::TLevel::Block, r)) {
                m_tree.m_pinned.insert(found, shown);
                found->m_pinned = true;
            }
        }
        return found;
    }

    // The children of a parent by folded text, made when the build first looks among them and
    // dropped at its end: the roots keep the first of a text, other nodes the last.
    TNodeIndex& ChildIndex(TBlockTreeNode* parent)
    {
        const auto level = m_index.find(parent);
        if (level != m_index.end())
            return level->second;
        const std::vector<TBlockTreeNode*>& kids = m_tree.ChildrenOf(const_cast<const TBlockTreeNode*>(parent));
        TNodeIndex& byText = m_index[parent];
        byText.Reserve(kids.size(), m_tree);
        for (TBlockTreeNode* kid : kids) {
            const QString text = m_tree.Text(kid);
            if (parent == nullptr && byText.Find(text) != nullptr)
                continue;
            byText.Insert(text, kid, m_tree);
        }
        return byText;
    }

    const std::vector<TBlockTreeNode*>* PendingKids(const TBlockTreeNode* parent) const
    {
        const auto it = m_pendingOf.find(parent);
        return it != m_pendingOf.end() ? &m_pending[it->second].second : nullptr;
    }

    TBlockTreeNode* Find(TBlockTreeNode* parent, const QString& text)
    {
        TBlockTreeNode* const found = ChildIndex(parent).Find(text);
        if (found == nullptr)
            return nullptr;
        if (SameNodeText(m_tree.Text(found), text))
            return found;
        // Folding that disagrees with the comparison: the walk itself decides.
        return Walk(parent, text);
    }

    // The child of the text by comparison: among the roots the first, among other children the
    // last, the pending ones after those in the tree.
    TBlockTreeNode* Walk(TBlockTreeNode* parent, const QString& text) const
    {
        const std::vector<TBlockTreeNode*>& kids = m_tree.ChildrenOf(const_cast<const TBlockTreeNode*>(parent));
        const std::vector<TBlockTreeNode*>* later = PendingKids(parent);
        const auto same = [&](const TBlockTreeNode* kid) { return SameNodeText(m_tree.Text(kid), text); };
        if (parent == nullptr) {
            for (TBlockTreeNode* kid : kids)
                if (same(kid))
                    return kid;
            if (later != nullptr)
                for (TBlockTreeNode* kid : *later)
                    if (same(kid))
                        return kid;
            return nullptr;
        }
        if (later != nullptr)
            for (auto it = later->rbegin(); it != later->rend(); ++it)
                if (same(*it))
                    return *it;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (same(*it))
                return *it;
        return nullptr;
    }

    // New nodes of parents already shown wait to join them (Finish); those of a new folder go
    // straight into it.
    TBlockTreeNode* Add(TBlockTreeNode* parent, TBlockTreeNode::TLevel level, const QString& text)
    {
        TBlockTreeNode* node = m_tree.NewNode(level, text);
        node->m_parent = parent;
        if (level != TBlockTreeNode::TLevel::Block)
            m_newFolders.insert(node);
        if (parent != nullptr && m_newFolders.count(parent) > 0) {
            std::vector<TBlockTreeNode*>& kids = m_tree.ChildrenOf(parent);
            node->SetIndex(static_cast<int>(kids.size()));
            kids.push_back(node);
        } else {
            auto [it, made] = m_pendingOf.emplace(parent, m_pending.size());
            if (made)
                m_pending.emplace_back(parent, std::vector<TBlockTreeNode*>());
            m_pending[it->second].second.push_back(node);
        }
        TNodeIndex& byText = m_index[parent];
        if (parent == nullptr && byText.Find(text) != nullptr)
            return node;
        byText.Insert(text, node, m_tree);
        if (level != TBlockTreeNode::TLevel::Block) {
            // The folder of a read of one file (and sheet) takes every block of the read: its
            // look-up is made for them at once rather than doubled as they come.
            TNodeIndex& kids = m_index[node];
            if (m_sameFolders && level == m_blocksFolder)
                kids.Reserve(m_rowsLeft, m_tree);
        }
        return node;
    }

public:
    // Every row the build places names the same file and sheet; how many rows it places, and
    // the level of the folder that takes their blocks.
    bool m_sameFolders = false;
    std::size_t m_rowsLeft = 0;
    TBlockTreeNode::TLevel m_blocksFolder = TBlockTreeNode::TLevel::File;

private:
    TBlockTreeModel& m_tree;
    std::vector<TBlockTreeNode*>& m_expand;
    std::unordered_map<const TBlockTreeNode*, TNodeIndex> m_index;
    std::vector<std::pair<TBlockTreeNode*, std::vector<TBlockTreeNode*>>> m_pending;
    std::unordered_map<const TBlockTreeNode*, size_t> m_pendingOf;
    std::unordered_set<const TBlockTreeNode*> m_newFolders;
    std::unordered_set<const TBlockTreeNode*> m_expanded;
};

TBlockTreeNode* TBlockTreeModel::Build(int firstRow, std::vector<TBlockTreeNode*>& expand,
                                       const std::function<int(int row)>& imageOf)
{
    if (m_table == nullptr)
        return nullptr;
    const TStringGridModel& g = *m_table;
    m_rowNodes.resize(static_cast<size_t>(g.RowCount()), nullptr);
    TBuilder builder(*this, expand);
    const int first = std::max(firstRow, 1);
    if (first < g.RowCount()) {
        const QString& fileName = g.Cells(TBlockRow::FileName, first);
        const QString& sheet = g.Cells(TBlockRow::SheetName, first);
        bool same = true;
        for (int r = first + 1; same && r < g.RowCount(); ++r)
            same = g.Cells(TBlockRow::FileName, r) == fileName && g.Cells(TBlockRow::SheetName, r) == sheet;
        builder.m_sameFolders = same;
        builder.m_rowsLeft = static_cast<std::size_t>(g.RowCount() - first);
        builder.m_blocksFolder = sheet.isEmpty() ? TBlockTreeNode::TLevel::File : TBlockTreeNode::TLevel::Sheet;
    }
    TBlockTreeNode* file = nullptr;
    for (int r = std::max(firstRow, 1); r < g.RowCount(); ++r)
        file = builder.PlaceRow(r, imageOf);
    builder.Finish();
    // The rows came one by one as the read went: a read of many keeps no room to spare either.
    const qsizetype added = static_cast<qsizetype>(m_rowNodes.size()) - std::max(firstRow, 1);
    if (added > static_cast<qsizetype>(m_rowNodes.size() / 8))
        m_rowNodes.shrink_to_fit();
    return file;
}

void TBlockTreeModel::ForEachBelow(TBlockTreeNode* node, const std::function<void(TBlockTreeNode*)>& visit)
{
    if (node == nullptr || node->m_level == TBlockTreeNode::TLevel::Block)
        return;
    for (TBlockTreeNode* kid : static_cast<TBlockTreeFolder*>(node)->Children) {
        visit(kid);
        ForEachBelow(kid, visit);
    }
}

void TBlockTreeModel::ForEach(const std::function<void(TBlockTreeNode*)>& visit) const
{
    for (TBlockTreeNode* root : m_roots) {
        visit(root);
        ForEachBelow(root, visit);
    }
}

void TBlockTreeModel::Remove(TBlockTreeNode* node)
{
    if (!Holds(node))
        return;
    TBlockTreeNode* parent = node->m_parent;
    std::vector<TBlockTreeNode*>& siblings = ChildrenOf(parent);
    const int at = node->Index();
    if (parent == nullptr)
        m_rootIndexValid = false;
    beginRemoveRows(IndexOf(parent), at, at);
    siblings.erase(siblings.begin() + at);
    for (size_t i = static_cast<size_t>(at); i < siblings.size(); ++i)
        siblings[i]->SetIndex(static_cast<int>(i));
    endRemoveRows();

    std::vector<TBlockTreeNode*> going{node};
    ForEachBelow(node, [&](TBlockTreeNode* n) { going.push_back(n); });
    bool kept = false;
    for (TBlockTreeNode* n : going) {
        kept = kept || Kept(n);
        n->m_live = false;
    }
    // Rows that still kept a node of it keep none now.
    if (kept) {
        for (TBlockTreeNode*& slot : m_rowNodes) {
            if (slot != nullptr && !slot->m_live)
                slot = nullptr;
        }
    }
    // Children before their parents: a folder's list is read while its children go.
    for (auto it = going.rbegin(); it != going.rend(); ++it)
        FreeNode(*it);
}

void TBlockTreeModel::Move(TBlockTreeNode* node, int to)
{
    if (!Holds(node))
        return;
    std::vector<TBlockTreeNode*>& siblings = ChildrenOf(node->m_parent);
    const int from = node->Index();
    if (node->m_parent == nullptr)
        m_rootIndexValid = false;
    if (to < 0 || to >= static_cast<int>(siblings.size()) || to == from)
        return;
    const QModelIndex parent = IndexOf(node->m_parent);
    beginMoveRows(parent, from, from, parent, to > from ? to + 1 : to);
    siblings.erase(siblings.begin() + from);
    siblings.insert(siblings.begin() + to, node);
    for (size_t i = static_cast<size_t>(std::min(from, to)); i <= static_cast<size_t>(std::max(from, to)); ++i)
        siblings[i]->SetIndex(static_cast<int>(i));
    endMoveRows();
}

void TBlockTreeModel::Clear()
{
    beginResetModel();
    DeleteFolders();
    m_rootIndex.Clear();
    m_rootIndexValid = false;
    m_chunks.clear();
    m_chunkUsed = 0;
    m_free.clear();
    m_pinned.clear();
    std::fill(m_rowNodes.begin(), m_rowNodes.end(), nullptr);
    m_rowsValid = true;
    endResetModel();
}

// ---- following the table's rows ----------------------------------------------------------------

void TBlockTreeModel::TableSizeChanged(int, int)
{
    const size_t count = static_cast<size_t>(m_table->RowCount());
    for (size_t r = count; r < m_rowNodes.size(); ++r)
        Forget(m_rowNodes[r]);
    m_rowNodes.resize(count, nullptr);
}

void TBlockTreeModel::TableRowMoved(int fromIndex, int toIndex)
{
    const int count = static_cast<int>(m_rowNodes.size());
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= count || toIndex >= count || fromIndex == toIndex)
        return;
    const auto at = [&](int i) { return m_rowNodes.begin() + i; };
    if (fromIndex < toIndex)
        std::rotate(at(fromIndex), at(fromIndex + 1), at(toIndex + 1));
    else
        std::rotate(at(toIndex), at(fromIndex), at(fromIndex + 1));
    RowsMoved();
}

void TBlockTreeModel::TableRowsDeleted(const std::vector<int>& newIndex)
{
    std::vector<TBlockTreeNode*> kept(m_rowNodes.size(), nullptr);
    size_t count = 0;
    for (size_t r = 0; r < m_rowNodes.size(); ++r) {
        const int to = r < newIndex.size() ? newIndex[r] : -1;
        if (to < 0) {
            Forget(m_rowNodes[r]);
            continue;
        }
        kept[static_cast<size_t>(to)] = m_rowNodes[r];
        count = std::max(count, static_cast<size_t>(to) + 1);
    }
    kept.resize(count);
    m_rowNodes = std::move(kept);
    RowsMoved();
}

void TBlockTreeModel::TableRowsPermuted(const std::vector<int>& order)
{
    if (order.size() != m_rowNodes.size())
        return;
    std::vector<TBlockTreeNode*> moved(order.size(), nullptr);
    for (size_t i = 0; i < order.size(); ++i)
        moved[i] = m_rowNodes[static_cast<size_t>(order[i])];
    m_rowNodes = std::move(moved);
    RowsMoved();
}

void TBlockTreeModel::TableRowsExchanged(int row1, int row2)
{
    const int count = static_cast<int>(m_rowNodes.size());
    if (row1 < 0 || row2 < 0 || row1 >= count || row2 >= count)
        return;
    std::swap(m_rowNodes[static_cast<size_t>(row1)], m_rowNodes[static_cast<size_t>(row2)]);
    RowsMoved();
}

void TBlockTreeModel::TableRowInserted(int row)
{
    // The count grew before: the new last entry is the empty row that comes in at `row`.
    if (row < 0 || row >= static_cast<int>(m_rowNodes.size()))
        return;
    m_rowNodes.pop_back();
    m_rowNodes.insert(m_rowNodes.begin() + row, nullptr);
    RowsMoved();
}

void TBlockTreeModel::TableGoing()
{
    m_table = nullptr;
}

// ---- QAbstractItemModel ------------------------------------------------------------------------

QModelIndex TBlockTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const std::vector<TBlockTreeNode*>& kids = ChildrenOf(const_cast<const TBlockTreeNode*>(NodeOf(parent)));
    if (row < 0 || row >= static_cast<int>(kids.size()))
        return QModelIndex();
    return createIndex(row, column, kids[static_cast<size_t>(row)]);
}

QModelIndex TBlockTreeModel::parent(const QModelIndex& child) const
{
    const TBlockTreeNode* node = NodeOf(child);
    if (node == nullptr || node->m_parent == nullptr)
        return QModelIndex();
    return createIndex(node->m_parent->Index(), 0, node->m_parent);
}

int TBlockTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(ChildrenOf(const_cast<const TBlockTreeNode*>(NodeOf(parent))).size());
}

int TBlockTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TBlockTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant TBlockTreeModel::data(const QModelIndex& index, int role) const
{
    const TBlockTreeNode* node = NodeOf(index);
    if (node == nullptr || index.column() != 0)
        return QVariant();
    if (role == Qt::DisplayRole)
        return Text(node);
    if (role == ImageRole)
        return node->Image();
    return QVariant();
}

QVariant TBlockTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char* const names[ColumnCount] = {"", "BlkName", "TagName", "Curve", "sample"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

Qt::ItemFlags TBlockTreeModel::flags(const QModelIndex& index) const
{
    const TBlockTreeNode* node = NodeOf(index);
    if (node == nullptr)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A block never gets children: the view need not ask for them.
    if (node->Level() == TBlockTreeNode::TLevel::Block)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}
