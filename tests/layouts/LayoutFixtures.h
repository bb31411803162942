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
        QString customerName;              ///< CUST_NAME: the company, or the person
        QString contact;                   ///< CON_MAN: CUST_NAME for a person, may be empty
        QString invoiceHead;               ///< INVO_HEAD: never printed in the recipient
        QString postcode;                  ///< empty: no postcode line
        QString address;                   ///< without its postcode
        bool postcodeLeadsAddress = false; ///< else it came from MAIL_NUM

        /// The recipient's lines run together: the company, then its contact with the honorific;
        /// a person, or a company without a contact, once with the honorific.
        QString recipient(const QString& honorific) const
        {
            if (!contact.isEmpty() && contact != customerName)
                return customerName + contact + honorific;
            return customerName + honorific;
        }

        bool operator==(const Case&) const = default;
    };

    /// count demo customers from the generator's seed, then the cases below.
    static ExchangeFile customers(int demoCount, quint64 seed = 1);
    /// The store record: Field0 .. Field25 by position from STORE_CHOISE.
    static ExchangeFile store();

    /// The case customers, appended after the demo ones:
    ///   an empty address line (no BILL_ADD or BUSINESS_ADD: CORP_ADD with MAIL_NUM), and an
    ///     invoice header other than the company's name,
    ///   an address without a postcode (and no MAIL_NUM), a company without a contact,
    ///   a long address,
    ///   a name of one character (a person: the contact is the name itself).
    static QList<Case> cases();
    /// What a layout prints for the demo customer at row (0-based) of customers().
    static Case demoCase(const ExchangeFile& file, int row);
};
