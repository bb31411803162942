#pragma once

#include <QObject>

namespace ds {

class ClientDataSet;

/// Links a data set to the controls that show and edit it.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(const QString& name, QObject* owner = nullptr) : QObject(owner)
    {
        setObjectName(name);
    }

    void setDataSet(ClientDataSet* dataSet) { m_dataSet = dataSet; }
    ClientDataSet* dataSet() const { return m_dataSet; }

private:
    ClientDataSet* m_dataSet = nullptr;
};

} // namespace ds
