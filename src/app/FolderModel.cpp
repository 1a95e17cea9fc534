/*
 * Fills a tree of folders one level at a time. The constructor adds the top items unread,
 * fetchMore reads one folder into child items, and Forget empties an item so that the next
 * fetchMore reads it again. A listed mark on each item ties these together: it decides whether an
 * expander is shown without reading and whether a read is due. IndexOf drives the same reading
 * itself, level by level along a path.
 */
#include "app/FolderModel.h"

#include <QDir>

#include "platform/Drives.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

// Each item carries two paths, the one reported to the user and the one QDir can open on this
// host. The listed mark is not set on a new item, and a missing value reads as false, so new items
// count as unread.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kHostPathRole = Qt::UserRole + 2;
constexpr int kListedRole = Qt::UserRole + 3;

QStandardItem* MakeItem(const QString& name, const QString& path, const QString& hostPath) {
  auto* item = new QStandardItem(name);
  item->setData(path, kPathRole);
  item->setData(hostPath, kHostPathRole);
  item->setEditable(false);
  return item;
}

}  // namespace

FolderModel::FolderModel(QObject* parent) : QStandardItemModel(parent) {
  const std::vector<std::string> drives = LogicalDrives();
  for (const std::string& root : drives) {
    const QString path = QString::fromStdString(root);
    AddTop(path.chopped(1), path);
  }
  if (drives.empty()) AddTop(QStringLiteral("/"), QStringLiteral("/"));
}

void FolderModel::AddTop(const QString& name, const QString& path) {
  appendRow(MakeItem(name, path, QString::fromStdString(ToHostPath(path.toStdString()))));
}

QString FolderModel::PathOf(const QModelIndex& index) const { return index.data(kPathRole).toString(); }

bool FolderModel::hasChildren(const QModelIndex& parent) const {
  // A folder not yet read may hold folders; once read, it shows what it holds.
  if (parent.isValid() && !parent.data(kListedRole).toBool()) return true;
  return QStandardItemModel::hasChildren(parent);
}

bool FolderModel::canFetchMore(const QModelIndex& parent) const {
  return parent.isValid() && !parent.data(kListedRole).toBool();
}

void FolderModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  QStandardItem* item = itemFromIndex(parent);
  // Marked before the read, so a folder that is empty or cannot be read is not tried again until
  // Forget clears the mark.
  item->setData(true, kListedRole);
  // Hidden folders stay listed: a Wine prefix, where the game is installed, usually is one.
  const QDir folder(item->data(kHostPathRole).toString());
  const QStringList names =
      folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  const std::string parentPath = WithTrailingSeparator(item->data(kPathRole).toString().toStdString());
  QList<QStandardItem*> rows;
  for (const QString& name : names)
    rows.append(MakeItem(name, QString::fromStdString(parentPath) + name, folder.filePath(name)));
  if (rows.isEmpty()) {
    // The folder holds none: redrawn without its expander.
    emit dataChanged(parent, parent);
    return;
  }
  item->appendRows(rows);
}

// The rows must go before the mark is cleared: fetchMore appends, so rows left behind would appear
// twice after the next read.
void FolderModel::Forget(const QModelIndex& index) {
  QStandardItem* item = itemFromIndex(index);
  if (item == nullptr) return;
  item->removeRows(0, item->rowCount());
  item->setData(false, kListedRole);
}

QModelIndex FolderModel::IndexOf(const QString& path) {
  for (int top = 0; top < rowCount(); ++top) {
    // The root without its separator ("C:", or "" for "/"), then a separator or nothing.
    const QString stem = PathOf(index(top, 0)).chopped(1);
    // For "c:/games" the stem is "C:" and the rest "/games", which gives the one part "games".
    // "C:\" leaves no parts and yields the drive itself, while "C:x" is refused because no
    // separator follows the stem.
    const QString rest = path.mid(stem.size());
    const bool below = path.startsWith(stem, Qt::CaseInsensitive) &&
                       (rest.isEmpty() || rest.front() == QLatin1Char('\\') || rest.front() == QLatin1Char('/'));
    if (!below) continue;
    QModelIndex found = index(top, 0);
    const QStringList parts =
        QString(rest).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
      // The children must be read before they can be searched; on a folder already listed this
      // does nothing.
      fetchMore(found);
      const QModelIndex parent = found;
      found = QModelIndex();
      for (int row = 0; row < rowCount(parent) && !found.isValid(); ++row)
        if (index(row, 0, parent).data().toString().compare(part, Qt::CaseInsensitive) == 0)
          found = index(row, 0, parent);
      if (!found.isValid()) return {};
    }
    return found;
  }
  return {};
}

}  // namespace pellorin
