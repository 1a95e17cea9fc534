#pragma once
// The folder chooser's directory tree: the machine's drives and their folders (FolderModel).
// It reports the path of the folder or drive the user selects: a folder's without a
// trailing separator, a drive's root with one ("C:\").
#include <QItemSelection>
#include <QString>
#include <QTreeView>

namespace pellorin {

class FolderModel;

class TLsDirTree21 : public QTreeView {
  Q_OBJECT

public:
  explicit TLsDirTree21(QWidget* parent = nullptr);

  // The path of the folder last selected, "" before any selection.
  QString SelectedPath() const { return selectedPath_; }

  // The item of a folder or drive by the path the tree would report for it (FolderModel).
  QModelIndex IndexOf(const QString& path);

signals:
  // The user selected a folder or a drive.
  void DirChange(const QString& path);

private:
  void SelectionChanged(const QItemSelection& selected);

  FolderModel* model_;
  QString selectedPath_;
};

}  // namespace pellorin
