#pragma once
// What the folder chooser's tree lists: the machine's drives at the top (LogicalDrives), or
// the host's root "/" where there are none, and below each the folders it holds, read when
// the user first opens them. Each item knows the path that the tree reports for it: a
// Windows path below a drive ("C:\", "C:\Games\Quiveran"), a host path below the root.
#include <QStandardItemModel>

namespace pellorin {

class FolderModel : public QStandardItemModel {
  Q_OBJECT

public:
  explicit FolderModel(QObject* parent = nullptr);

  // The path reported for the item: a folder's without a trailing separator, a drive's
  // root with one.
  QString PathOf(const QModelIndex& index) const;

  // The item whose reported path this is, without regard to ASCII letter case, either
  // separator and a trailing one allowed; the folders on the way are read. Invalid when
  // there is none.
  QModelIndex IndexOf(const QString& path);

  // Drops what was read below the item, so that opening it again reads the folder anew.
  void Forget(const QModelIndex& index);

  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

private:
  void AddTop(const QString& name, const QString& path);
};

}  // namespace pellorin
