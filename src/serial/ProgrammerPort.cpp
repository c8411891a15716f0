/*
 * Builds a TComm with the programmer port's line settings and its 5 ms interval time-out, and
 * returns it without opening it.
 */
#include "serial/ProgrammerPort.h"

namespace serial {

std::unique_ptr<TComm> MakeProgrammerPort(kit::EventQueue& events) {
    auto port = std::make_unique<TComm>(events);
    port->SetBaudRate(1000000);
    port->SetDtrControl(TDtrControl::DtrDisable);
    port->SetTxContinueOnXoff(false);
    port->SetOutx_XonXoffFlow(false);
    port->SetInx_XonXoffFlow(false);
    port->SetRtsControl(TRtsControl::RtsDisable);
    port->SetStopBits(TStopBits::_2);
    port->SetReadIntervalTimeout(5);
    return port;
}

}  // namespace serial
