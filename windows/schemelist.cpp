/*
 * Presents a borrowed vector of colour schemes as a flat Qt list model whose items are the scheme
 * names, converted from the code page each time a view asks. Append and Remove wrap each change to
 * the vector in Qt's begin and end notifications so that attached views stay in step, and Find
 * scans the names in order.
 */
#include "schemelist.h"

#include "qtplatform.h"

namespace zendrik {

SchemeList::SchemeList(std::vector<TColourScheme>& schemes) : FSchemes(schemes)
{
}

int SchemeList::rowCount(const QModelIndex& parent) const
{
    // A list model has only top-level rows, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(FSchemes.size());
}

QVariant SchemeList::data(const QModelIndex& index, int role) const
{
    // Rows past the vector's end and roles other than display and edit give an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return FromCore(FSchemes[static_cast<std::size_t>(index.row())].Name);
}

void SchemeList::Append(const TColourScheme& scheme)
{
    // The new row's index is the current count, e.g. 3 for three schemes, and begin must come
    // before the push so views see the old count.
    beginInsertRows(QModelIndex(), rowCount(), rowCount());
    FSchemes.push_back(scheme);
    endInsertRows();
}

void SchemeList::Remove(int row)
{
    // The begin call must come before the erase so that views still see the old rows while they
    // are told of the removal.
    beginRemoveRows(QModelIndex(), row, row);
    FSchemes.erase(FSchemes.begin() + row);
    endRemoveRows();
}

int SchemeList::Find(const QString& text) const
{
    for (std::size_t i = 0; i < FSchemes.size(); ++i) {
        const std::string& name = FSchemes[i].Name;
        // Each byte of the code page is one character, so a name of another
        // length cannot match; only the others are converted.
        if (name.size() == static_cast<std::size_t>(text.size()) &&
            FromCore(name).compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace zendrik
