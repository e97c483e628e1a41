/*
 * Presents the rows handed over by the search as a four-column table. append() moves each batch's
 * rows to the end of a deque and extends the folder list, so a row's path is its folder's text
 * joined with its name. Display texts are built only on request in text(). Every column except
 * "File" goes through entry(), which first reads the details the walk left pending. clear() drops
 * rows and folders together inside one model reset, because each row's folder index points into
 * folders_.
 */
#include "finder/finder_model.h"

#include <QDateTime>

namespace ru4::finder {

FileListModel::FileListModel(QObject *parent) : QAbstractTableModel(parent) {
    titles_[FileColumn] = QStringLiteral("File");
    titles_[SizeColumn] = QStringLiteral("Size");
    titles_[TimeColumn] = QStringLiteral("Time");
    titles_[AttrColumn] = QStringLiteral("Attr.");
}

int FileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString FileListModel::timeText(qint64 secondsSinceEpoch) {
    return u' ' + QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           u' ';
}

QString FileListModel::path(int row) const {
    const FoundRow &r = rows_[std::size_t(row)];
    // The walk reports folder paths ending in "/", so plain concatenation gives the full path.
    return folders_[r.folder] + r.entry.name;
}

const FoundEntry &FileListModel::entry(int row) const {
    FoundRow &r = rows_[std::size_t(row)];
    // The resolved details are written back into the mutable deque, so a later call finds
    // Pending::None and skips the file system calls.
    if (r.entry.pending != FoundEntry::Pending::None)
        resolveDetails(r.entry, folders_[r.folder] + r.entry.name);
    return r.entry;
}

QString FileListModel::text(int row, int column) const {
    // The "File" column reads the stored entry directly, so showing names alone never reads a
    // file's status.
    const FoundEntry &e = column == FileColumn ? rows_[std::size_t(row)].entry : entry(row);
    switch (column) {
    case FileColumn: return path(row);
    case SizeColumn: return QString::number(e.size);
    case TimeColumn: return timeText(e.modified);
    case AttrColumn: return attributeLetters(e.attributes);
    default: return {};
    }
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == TimeColumn)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return titles_[section];
    if (role == Qt::TextAlignmentRole) {
        if (section == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (section == TimeColumn)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

bool FileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    titles_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void FileListModel::clear() {
    beginResetModel();
    // Swapping with an empty deque also releases its memory, which clear() may keep.
    std::deque<FoundRow>().swap(rows_);
    folders_.clear();
    endResetModel();
}

void FileListModel::append(FinderBatch &batch) {
    // Folders are added before the empty-batch return, so the folder indices of later rows stay
    // aligned with folders_.
    folders_ << batch.newFolders;
    if (batch.rows.empty())
        return;
    const int first = int(rows_.size());
    // Example: with 10 rows present and a batch of 3, rows 10 to 12 are announced.
    beginInsertRows({}, first, first + int(batch.rows.size()) - 1);
    // The batch's rows are left moved-from; the caller's vector keeps its size.
    rows_.insert(rows_.end(), std::make_move_iterator(batch.rows.begin()), std::make_move_iterator(batch.rows.end()));
    endInsertRows();
}

}  // namespace ru4::finder
