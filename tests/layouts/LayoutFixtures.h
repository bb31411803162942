#pragma once

#include "ExchangeFile.h"

#include <QString>

/// The customers and the store that the layouts are tested and pictured with: customers made
/// by the demo database's own generator (every column of CUSTOMER), and the awkward cases a
/// layout must survive, each a customer of its own.
class LayoutFixtures
{
public:
    /// A customer the tests look for, with what every layout should print of it.
    struct Case
    {
        QString id;                        ///< CUST_ID
        QString customerName;              ///< CUST_NAME, as lists and senders print it
        QString name;                      ///< the name printed with the honorific
        QString company;                   ///< INVO_HEAD: the company's line, empty for a person
        QString postcode;                  ///< empty: no postcode line
        QString address;                   ///< without its postcode
        bool postcodeLeadsAddress = false; ///< else it came from MAIL_NUM

        bool operator==(const Case&) const = default;
    };

    /// count demo customers from the generator's seed, then the cases below.
    static ExchangeFile customers(int demoCount, quint64 seed = 1);
    /// The store record: Field0 .. Field25 by position from STORE_CHOISE.
    static ExchangeFile store();

    /// The case customers, appended after the demo ones:
    ///   an empty address line (no BILL_ADD or BUSINESS_ADD: CORP_ADD with MAIL_NUM),
    ///   an address without a postcode (and no MAIL_NUM),
    ///   a long address,
    ///   a name of one character (a person without a contact).
    static QList<Case> cases();
    /// What a layout prints for the demo customer at row (0-based) of customers().
    static Case demoCase(const ExchangeFile& file, int row);
};
