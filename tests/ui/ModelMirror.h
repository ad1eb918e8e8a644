#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QVariant>

// What a view would hold of a list model if it followed only its signals: one value of a role
// per row, read when a row comes or is announced as changed, moved and dropped as the model
// says. A model whose signals misstate a change ends up with a mirror that differs from it.
class ModelMirror : public QObject
{
public:
    ModelMirror(QAbstractItemModel *model, int role)
        : m_model(model)
        , m_role(role)
    {
        reread();
        connect(model, &QAbstractItemModel::modelReset, this, &ModelMirror::reread);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            for (int i = first; i <= last; ++i)
                m_rows.insert(i, value(i));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            m_rows.remove(first, last - first + 1);
        });
        connect(model,
            &QAbstractItemModel::rowsMoved,
            this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                const QList<QVariant> moved = m_rows.mid(first, last - first + 1);
                m_rows.remove(first, last - first + 1);
                const int at = to > first ? to - int(moved.size()) : to;
                for (int i = 0; i < moved.size(); ++i)
                    m_rows.insert(at + i, moved.at(i));
            });
        connect(model,
            &QAbstractItemModel::dataChanged,
            this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                if (!roles.isEmpty() && !roles.contains(m_role))
                    return;
                for (int i = from.row(); i <= to.row(); ++i)
                    m_rows[i] = value(i);
            });
    }

    // The mirror as the signals left it, and the model as it is.
    [[nodiscard]] const QList<QVariant> &rows() const { return m_rows; }
    [[nodiscard]] QList<QVariant> actual() const
    {
        QList<QVariant> out;
        for (int i = 0; i < m_model->rowCount(); ++i)
            out.append(value(i));
        return out;
    }

private:
    QVariant value(int row) const { return m_model->data(m_model->index(row, 0), m_role); }
    void reread() { m_rows = actual(); }

    QAbstractItemModel *m_model;
    int m_role;
    QList<QVariant> m_rows;
};
