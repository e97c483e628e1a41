#pragma once
// FileList's rows: one per entry found, in four columns ("File", "Size", "Time", "Attr.").
// The folder of a row is stored once per folder, so a million rows stay small; the texts are
// made only for the rows on screen.

#include "finder/finder_search.h"

#include <QAbstractTableModel>

#include <deque>

namespace ru4::finder {

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileColumn, SizeColumn, TimeColumn, AttrColumn, ColumnCount };

    explicit FileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Column titles come from the language texts; headerDataChanged is emitted at every call,
    // also when the title stays the same.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

    void clear();
    void append(FinderBatch &batch);

    QString path(int row) const;  // the "File" column
    QString text(int row, int column) const;
    // The entry of a row, with what the walk left for later read now.
    const FoundEntry &entry(int row) const;

    // " yyyy-mm-dd hh:nn:ss " in local time.
    static QString timeText(qint64 secondsSinceEpoch);

private:
    QStringList folders_;
    // Rows are added in batches while the list is on screen: a deque grows without moving
    // what it holds. Mutable: details left for later are read when a row is first shown.
    mutable std::deque<FoundRow> rows_;
    QString titles_[ColumnCount];
};

}  // namespace ru4::finder
