#include "Replicator.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetworkInterface.h>

std::string Replicator::getThisIp() {
    try {
        for (const Poco::Net::NetworkInterface& nic :
             Poco::Net::NetworkInterface::list(true, true)) {
            if (nic.isLoopback() || !nic.isUp())
                continue;
            for (const auto& address : nic.addressList()) {
                const Poco::Net::IPAddress& ip =
                    address.get<Poco::Net::NetworkInterface::IP_ADDRESS>();
                if (ip.family() == Poco::Net::IPAddress::IPv4 && !ip.isLoopback())
                    return ip.toString();
            }
        }
    } catch (const Poco::Exception&) {
        // No interface list: the fallback below names this host well enough for a title.
    }
    return "127.0.0.1";
}
