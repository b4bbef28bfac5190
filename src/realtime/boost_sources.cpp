// Asio, its TLS layer and Beast, compiled once for the whole program (their separate-compilation
// mode, switched on for every user of this module). Everything else that talks to the network
// then compiles only its own code, not the libraries' non-template parts again.

#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
