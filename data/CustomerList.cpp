/*
 * Links query, provider and list into one chain, so that the list loads through the provider,
 * while the selection goes back through a separate query.
 */
#include "data/CustomerList.h"

#include "data/CustomerRecord.h"
#include "data/SelectionWriter.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dbx/SqlQuery.h"

CustomerList::CustomerList(dbx::SqlConnection* connection, QObject* owner)
    : m_query(std::make_unique<dbx::SqlQuery>(QStringLiteral("SQL_Cust"), connection)),
      m_provider(std::make_unique<ds::DataSetProvider>(QStringLiteral("DSP_Cust"), owner)),
      m_dataSet(std::make_unique<ds::ClientDataSet>(QStringLiteral("CDS_Cust"), owner)),
      m_writeBack(std::make_unique<dbx::SqlQuery>(QStringLiteral("SQLQuery2"), connection))
{
    m_query->setSql(CustomerRecord::kSelectAll);
    m_provider->setDataSet(m_query.get());
    m_dataSet->setProvider(m_provider.get());
    CustomerRecord::declareFields(*m_dataSet);
}

// Defined here because the header only forward-declares the members' types, and unique_ptr needs
// them complete to delete them.
CustomerList::~CustomerList() = default;

void CustomerList::writeSelection()
{
    SelectionWriter::write(*m_writeBack, *m_dataSet);
}
