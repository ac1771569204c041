#include "serial/qt/qserialport_driver.h"

#include <unistd.h>

#include <QSerialPort>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/component_error.h"
#include "serial/mscomm.h"
#include "serial/port_holder.h"

namespace modemdiag {

namespace {

constexpr int kErrDeviceFailed = 8010;  // any other failure of the device, with the system's text

// The most the port reads ahead of its receive handler. A USB modem delivers at the bus's speed
// whatever the line rate: a flood past this waits in the device's own buffer until the handler
// has taken what came before, instead of piling up in the program.
constexpr qint64 kReadRoom = 16 * 1024;
// The most the port holds of the program's writes that the device has not yet taken. Beyond it a
// write fails: a device that takes nothing while the program answers it (the echo of "Testing")
// must not grow the program's memory.
constexpr qint64 kWriteRoom = 1024 * 1024;

// "Port already open", and who has it where that can be seen.
ComponentError InUse(const std::string& device, const std::string& lock_dir) {
    std::optional<PortHolder> holder = LiveLock(device, lock_dir);
    if (!holder) holder = OpenedBy(device);
    return ComponentError(kErrPortInUse, holder
                                             ? "Port already open: held by " + HolderText(*holder)
                                             : std::string("Port already open"));
}

bool IsSystemText(const QString& text, int error_number) {
    return text == QString::fromLocal8Bit(std::strerror(error_number));
}

ComponentError OpenFailure(const QSerialPort& port, const std::string& path,
                           const std::string& lock_dir) {
    const QString text = port.errorString();
    switch (port.error()) {
        case QSerialPort::DeviceNotFoundError:
            return ComponentError(kErrInvalidPort, "Invalid Port Number");
        case QSerialPort::PermissionError:
            // Busy and locked read as "in use", with the holder where the system shows it; a
            // plain refusal keeps its own words and says what to do.
            return IsSystemText(text, EACCES)
                       ? ComponentError(kErrPortInUse, text.toStdString() + ": " + kJoinDialoutText)
                       : InUse(path, lock_dir);
        default:
            break;
    }
    // A ttyS without a UART behind it exists in /dev but cannot be opened: no such port either.
    if (IsSystemText(text, ENXIO) || IsSystemText(text, EIO) || IsSystemText(text, ENODEV)) {
        return ComponentError(kErrInvalidPort, "Invalid Port Number");
    }
    return ComponentError(kErrDeviceFailed, text.toStdString());
}

// QSerialPort takes any name without '/' for a name inside /dev; a link (a by-id name, a
// simulator's pty link) is opened through the device it points at, so that Qt's lock file has
// the device's own name, the one other programs look for.
QString SystemPath(const std::string& device) {
    if (device.find('/') == std::string::npos) return QString::fromStdString(device);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(device, error);
    return QString::fromStdString(error ? device : target.string());
}

class QSerialPortLine : public SerialLine {
public:
    QSerialPortLine()
        : port_(std::make_unique<QSerialPort>()), alive_(std::make_shared<bool>(true)) {
        port_->setReadBufferSize(kReadRoom);
        QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(), [this] { Arrived(); });
        QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(),
                         [this](QSerialPort::SerialPortError error) { Failed(error); });
    }
    ~QSerialPortLine() override {
        *alive_ = false;
        if (receiving_ == 0) return;
        // Closed from its own receive event: the port is still inside its signal, so it may only
        // be closed now and deleted once control is back in the loop.
        port_->disconnect();
        port_->close();
        port_.release()->deleteLater();
    }

    QSerialPort& Port() { return *port_; }

    void Apply(const LineSettings& settings) override {
        QSerialPort& port = *port_;
        const bool applied =
            port.setBaudRate(settings.baud_rate) && port.setDataBits(QSerialPort::Data8) &&
            port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
            port.setFlowControl(settings.rts_cts ? QSerialPort::HardwareControl
                                                 : QSerialPort::NoFlowControl);
        if (!applied) throw ComponentError(kErrCommState, port.errorString().toStdString());
    }

    // Written straight to the device, without waiting for it to drain: with RTS/CTS and a modem
    // that holds CTS low a drain would never end. What the device cannot take now goes to
    // QSerialPort's buffer, which the loop empties, behind anything already waiting there.
    void Write(std::string_view bytes) override {
        if (!port_->isOpen()) throw ComponentError(kErrDeviceNotOpen, "device not open");
        std::size_t done = 0;
        if (port_->bytesToWrite() == 0) {
            while (done < bytes.size()) {
                const ssize_t n =
                    ::write(port_->handle(), bytes.data() + done, bytes.size() - done);
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    throw ComponentError(kErrDeviceFailed, std::strerror(errno));
                } else {
                    break;
                }
            }
        }
        if (done == bytes.size()) return;
        const auto rest = static_cast<qint64>(bytes.size() - done);
        if (port_->bytesToWrite() + rest > kWriteRoom) {
            throw ComponentError(kErrDeviceFailed, "The transmit buffer is full");
        }
        if (port_->write(bytes.data() + done, rest) != rest) {
            throw ComponentError(kErrDeviceFailed, port_->errorString().toStdString());
        }
    }

    std::string ReadAll() override {
        if (!port_->isOpen()) return {};  // a lost device has nothing more to give
        return port_->readAll().toStdString();
    }

    // A pseudo-terminal has no modem lines: the query fails there and the carrier reads as absent.
    bool CarrierDetect() const override {
        const QSerialPort::PinoutSignals lines = port_->pinoutSignals();
        port_->clearError();
        return lines.testFlag(QSerialPort::DataCarrierDetectSignal);
    }

private:
    // A device that has gone away (a USB modem unplugged, the other end of a pseudo-terminal
    // closed) reads as an error or as an end of input on every wake-up: the port is closed, so
    // that the loop stops waking for it, and the component is told once.
    void Failed(QSerialPort::SerialPortError error) {
        if (lost_ || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)) {
            return;
        }
        lost_ = true;
        // Closed once the port is out of its own signal; a line deleted meanwhile takes the call
        // with it.
        QMetaObject::invokeMethod(
            port_.get(),
            [this] {
                port_->close();
                // The handler may close this line, as a receive event may.
                const std::shared_ptr<bool> alive = alive_;
                const std::function<void()> handler = on_lost;
                ++receiving_;
                if (handler) handler();
                if (*alive) --receiving_;
            },
            Qt::QueuedConnection);
    }

    void Arrived() {
        // The handler may close this line (a receive event that reopens its link): it runs from a
        // copy, and nothing of the line is touched afterwards unless it is still there.
        const std::shared_ptr<bool> alive = alive_;
        const std::function<void()> handler = on_ready_read;
        ++receiving_;
        if (handler) handler();
        if (*alive) --receiving_;
    }

    std::unique_ptr<QSerialPort> port_;
    std::shared_ptr<bool> alive_;
    int receiving_ = 0;
    bool lost_ = false;
};

}  // namespace

std::unique_ptr<SerialLine> QSerialPortDriver::Open(const std::string& device,
                                                    const LineSettings& settings) {
    auto line = std::make_unique<QSerialPortLine>();
    QSerialPort& port = line->Port();
    const QString path = SystemPath(device);
    port.setPortName(path);
    // Another program's live lock holds the port whatever its format and under either name it
    // may have; Qt would take a uucp lock under its own name for stale and delete it.
    if (const auto holder = LiveLock(path.toStdString(), lock_dir_)) {
        throw ComponentError(kErrPortInUse, "Port already open: held by " + HolderText(*holder));
    }
    if (!port.open(QIODevice::ReadWrite)) throw OpenFailure(port, path.toStdString(), lock_dir_);
    line->Apply(settings);
    return line;
}

}  // namespace modemdiag
