#include "app/DirTree.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/FolderModel.h"

namespace pellorin {

TLsDirTree21::TLsDirTree21(QWidget* parent) : QTreeView(parent), model_(new FolderModel(this)) {
  setModel(model_);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);

  // A folder is read when it is opened, also before the tree is first shown; a folder
  // closed is read again when it is next opened, so that the tree shows folders made since.
  connect(this, &QTreeView::expanded, model_, &FolderModel::fetchMore);
  connect(this, &QTreeView::collapsed, model_, &FolderModel::Forget);

  // It starts with drive C open (the first drive where there is none) and nothing selected.
  const QModelIndex start = model_->IndexOf(QStringLiteral("C:\\"));
  expand(start.isValid() ? start : model_->index(0, 0));

  // A selection, not the current item: the tree makes its first item current without
  // selecting it when it takes the focus, and that must not replace a typed path.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) { SelectionChanged(selected); });
}

QModelIndex TLsDirTree21::IndexOf(const QString& path) { return model_->IndexOf(path); }

void TLsDirTree21::SelectionChanged(const QItemSelection& selected) {
  if (selected.indexes().isEmpty()) return;
  selectedPath_ = model_->PathOf(selected.indexes().first());
  emit DirChange(selectedPath_);
}

}  // namespace pellorin
