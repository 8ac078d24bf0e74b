#pragma once

#include "colourschemes.h"

#include <QAbstractListModel>

#include <vector>

namespace zendrik {

// The colour schemes as the items of the wizard's scheme box: item i shows
// the name of scheme i, made from the list only when the box asks for it, so
// that a list of millions of schemes costs the box nothing for each.
class SchemeList : public QAbstractListModel {
public:
    explicit SchemeList(std::vector<TColourScheme>& schemes);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Changes to the list go through here, so that the box follows them.
    void Append(const TColourScheme& scheme);
    void Remove(int row);

    // The first scheme whose name equals `text` regardless of letter case,
    // or -1.
    int Find(const QString& text) const;

private:
    std::vector<TColourScheme>& FSchemes;
};

} // namespace zendrik
