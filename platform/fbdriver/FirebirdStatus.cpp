/*
 * Turns a Firebird status into readable text and into the driver's own error. serverError combines
 * the text from statusText with the link state, which isConnectionLost finds by trying a list of
 * codes through hasError.
 */
#include "FirebirdStatus.h"

namespace fbdriver {

using dbx::driver::DriverError;

std::string statusText(Firebird::IUtil* util, Firebird::IStatus* status)
{
    char buffer[8192];
    const unsigned length = util->formatStatus(buffer, sizeof buffer, status);
    // The cap keeps the copy inside the buffer, whatever length is reported.
    std::string text(buffer, std::min<std::size_t>(length, sizeof buffer));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

DriverError serverError(Firebird::IUtil* util, const Firebird::FbException& error, bool sent)
{
    DriverError::Link link = DriverError::Link::Kept;
    if (isConnectionLost(error.getStatus()))
        link = sent ? DriverError::Link::Lost : DriverError::Link::LostBefore;
    return DriverError(DriverError::Source::Server, statusText(util, error.getStatus()), link);
}

bool isConnectionLost(Firebird::IStatus* status)
{
    static constexpr ISC_STATUS kLost[] = {
        isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
        isc_conn_lost,     isc_att_shutdown, isc_shutdown,      isc_shutinprog,
    };
    for (const ISC_STATUS code : kLost)
        if (hasError(status, code))
            return true;
    return false;
}

bool hasError(Firebird::IStatus* status, ISC_STATUS code)
{
    const intptr_t* vector = status->getErrors();
    // The whole vector is walked, since the code may stand behind others. Only a value tagged
    // isc_arg_gds is compared, so a numeric argument that happens to equal the code does not
    // match.
    while (*vector != isc_arg_end) {
        const intptr_t kind = vector[0];
        if (kind == isc_arg_gds && vector[1] == code)
            return true;
        // A counted string carries its length and its address; every other argument one value.
        vector += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

} // namespace fbdriver
