#pragma once

#include "Column.h"
#include "Random.h"

namespace demodb {

/// Makes plausible Taiwanese customers, one row of CUSTOMER at a time in the order of
/// customerColumns(). The sequence depends only on the seed; customer numbers count up from 1.
class CustomerGenerator
{
public:
    explicit CustomerGenerator(quint64 seed) : m_random(seed) {}

    Row next();

private:
    struct Address
    {
        QString postalCode; // six digits
        QString text;       // city, district, street, number, floor
        int area = 0;       // index into the district table
    };

    Address address();
    QString personName();
    QString phone(int area, bool withExtension = false);
    QString mobile();
    QString textDate(QDate date) const;

    Random m_random;
    int m_number = 0;
};

} // namespace demodb
