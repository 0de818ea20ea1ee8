#pragma once
// The link a module uses, built as the program builds it: a serial member inside the switching
// communicator, opened on the simulated controller's pseudo-terminal, under a frame protocol with
// the program's constants. Session errors the protocol reports are collected in Errors.

#include "CommunicatorSerial.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.Protocols.h"
#include "SimulatedController.h"

#include <QStringList>

struct TControllerLink {
    TControllerLink() {
        Serial.setObjectName(QStringLiteral("CommunicatorSerialCom"));
        Serial.SetBaudRate(commBR38400);
        Serial.SetThreadSafe(true);
        Serial.SetLockingStrategy(lsReadDataWithControl);
        Comm.AddCommunicator(&Serial);
        Comm.SetCommDevice(Sim.PortPath());
        Comm.Open();
        Protocol.FOnManagerRegisterSessionCommandError = [this](const QString& Msg) { Errors << Msg; };
    }

    TSimulatedController Sim;
    TCommunicatorSerial Serial;
    TCommunicatorOrvex Comm;
    TOrvexProtocol Protocol{&Comm, 0x77, 0x66, 0xEE, 7};
    QStringList Errors;
};
