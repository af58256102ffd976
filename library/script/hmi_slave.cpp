// The operator panel's Modbus TCP slave on Qt's Modbus TCP server.
#include "library/script/hmi_slave.h"

#include <QModbusDataUnitMap>
#include <QModbusTcpServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/peer_lines.h"
#include "platform/automation_error.h"
#include "platform/descriptor_limit.h"
#include "platform/settings_store.h"

namespace korrin {
namespace {

// The Modbus unit identifier given to the server in the constructor; a panel has to address its
// requests to this unit.
constexpr int kUnit = 1;

QModbusDataUnit::RegisterType registerType(HmiSlave::Table table) {
  return table == HmiSlave::Table::Coils ? QModbusDataUnit::Coils
                                         : QModbusDataUnit::HoldingRegisters;
}

// Splits at commas and drops blank parts: "a, ,b," gives "a" and "b". Whether a part is a valid
// address is not checked here but in PanelCheck.
std::vector<std::string> splitAddresses(const std::string& text) {
  std::vector<std::string> addresses;
  for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
    const QString address = part.trimmed();
    if (!address.isEmpty()) addresses.push_back(address.toStdString());
  }
  return addresses;
}

std::string listenAddressOf(const HmiSlave::Settings& settings) {
  // With no address configured the slave listens on all IPv4 interfaces.
  return settings.listenAddress.empty() ? "0.0.0.0" : settings.listenAddress;
}

}  // namespace

HmiSlave::Settings HmiSlave::Settings::load() {
  Settings settings;
  // When no settings key can be opened, the defaults of Settings stay in force.
  if (const auto key = tavlo::SettingsStore::openUserThenMachine(kHmiSettingsKey)) {
    // The port is taken as it stands, even out of range; start refuses it with a message that
    // names it.
    settings.port = key->number("Port").value_or(settings.port);
    settings.listenAddress =
        QString::fromStdString(key->text("ListenAddress").value_or("")).trimmed().toStdString();
    settings.allowedPanels = splitAddresses(key->text("AllowedPanels").value_or(""));
    // Values below 1 keep the defaults: no setting may leave the slave without a limit.
    if (const auto panels = key->number("MaxPanels"); panels && *panels >= 1)
      settings.maxPanels = *panels;
    if (const auto seconds = key->number("PanelIdleTimeout"); seconds && *seconds >= 1)
      settings.idleTimeout = std::chrono::seconds(*seconds);
    if (const auto reserve = key->number("DescriptorReserve"); reserve && *reserve >= 1)
      settings.descriptorReserve = *reserve;
  }
  return settings;
}

// Admits the clients of the allow-list (every client while it is empty) up to the limit of
// panels, drops a panel that stays silent too long, and logs each of them per peer address.
class HmiSlave::PanelCheck final : public QModbusTcpConnectionObserver {
 public:
  // The observer copies the limits it needs, so later changes to a Settings object do not reach
  // it. The counter is shared with HmiSlave, which reports it through panelCount.
  PanelCheck(const Settings& settings, std::shared_ptr<int32_t> panels)
      : maxPanels_(settings.maxPanels),
        descriptorReserve_(static_cast<uint64_t>(settings.descriptorReserve)),
        idleTimeout_(settings.idleTimeout),
        panels_(std::move(panels)) {
    for (const std::string& text : settings.allowedPanels) {
      QHostAddress address;
      if (address.setAddress(QString::fromStdString(text)))
        allowed_.push_back(address);
      else
        logMessage(LogLevel::WARNING,
                   "HMI - AllowedPanels names " + text + ", which is no address; ignored");
    }
    // Judged by the configured texts, not by the addresses that could be parsed. A list whose
    // single entry is mistyped therefore admits nobody, rather than opening the slave to everyone.
    everyone_ = settings.allowedPanels.empty();
  }

  // Returning false makes the server reject the connection. The tests run from allow-list to
  // descriptors to panel limit, and the counter moves after all three have passed, so a refused
  // client never takes a place.
  bool acceptNewConnection(QTcpSocket* client) override {
    const QHostAddress peer = client->peerAddress();
    const std::string text = peer.toString().toStdString();
    const bool allowed =
        everyone_ || std::any_of(allowed_.begin(), allowed_.end(), [&](const QHostAddress& a) {
          // Tolerant conversion lets an IPv4 entry match a peer that is reported in its
          // IPv4-mapped IPv6 form.
          return a.isEqual(peer, QHostAddress::TolerantConversion);
        });
    if (!allowed) {
      logFromPeer(LogLevel::WARNING, "refused panels", text,
                  "HMI panel refused: " + text + " is not one of the AllowedPanels");
      return false;
    }
    // The connection holds a descriptor of its own already; the program keeps its reserve.
    if (tavlo::freeDescriptors() < descriptorReserve_) {
      logFromPeer(LogLevel::WARNING, "panels refused for descriptors", text,
                  "HMI panel refused: " + text + " would leave the program fewer than the " +
                      std::to_string(descriptorReserve_) + " descriptors it keeps in reserve");
      return false;
    }
    // With a limit of 4, the fourth client finds 3 and is admitted; the fifth finds 4 and is
    // refused.
    if (*panels_ >= maxPanels_) {
      logFromPeer(LogLevel::WARNING, "panels refused at the limit", text,
                  "HMI panel refused: " + text + " would be one more than the " +
                      std::to_string(maxPanels_) + " panels of MaxPanels");
      return false;
    }
    ++*panels_;
    // The place is freed when the socket object is destroyed, not at the moment the link drops.
    // The lambda holds its own share of the counter, so a socket that outlives this observer still
    // has a valid count to lower.
    QObject::connect(client, &QObject::destroyed, [panels = panels_] { --*panels; });
    dropWhenIdle(client, text);
    logFromPeer(LogLevel::info, "panel connections", text, "HMI panel connected from " + text);
    return true;
  }

 private:
  // A timer of the connection, started anew by each request that comes in.
  void dropWhenIdle(QTcpSocket* client, const std::string& peer) const {
    // The socket is the timer's parent, so the timer is deleted along with the connection.
    auto* idle = new QTimer(client);
    idle->setSingleShot(true);
    idle->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % early
    idle->setInterval(idleTimeout_);
    const std::string line =
        "HMI panel " + peer + " dropped after " + durationText(idleTimeout_) + " without a request";
    // The client is also the context object, so the handler cannot run after the socket is gone.
    // The texts are captured by value because this function has returned long before the timer
    // fires.
    QObject::connect(idle, &QTimer::timeout, client, [client, peer, line] {
      logFromPeer(LogLevel::info, "idle panels dropped", peer, line);
      client->disconnectFromHost();
    });
    // Starting a running timer restarts it. With a limit of 60 s, data arriving at 50 s moves the
    // drop to 110 s. Arriving bytes count, whether or not they form a complete request.
    QObject::connect(client, &QIODevice::readyRead, idle, qOverload<>(&QTimer::start));
    // Started right away, so a client that connects and never sends anything is dropped too.
    idle->start();
  }

  std::vector<QHostAddress> allowed_;
  bool everyone_ = true;
  int32_t maxPanels_;
  uint64_t descriptorReserve_;
  std::chrono::milliseconds idleTimeout_;
  // Number of connected panels, shared by the observer, HmiSlave and the handlers of the open
  // sockets.
  std::shared_ptr<int32_t> panels_;
};

HmiSlave::HmiSlave(Settings settings)
    : settings_(std::move(settings)), server_(std::make_unique<QModbusTcpServer>()) {
  server_->setServerAddress(kUnit);
  // The server owns its observer.
  server_->installConnectionObserver(new PanelCheck(settings_, panels_));
  // Errors of the server follow what its clients do (a reply to a panel that has gone): folded
  // as the lines of one peer, the panels.
  QObject::connect(server_.get(), &QModbusDevice::errorOccurred, server_.get(),
                   [this](QModbusDevice::Error error) {
                     // Errors are logged while the slave is started. A failure during start
                     // reaches the caller as an exception instead, and stop clears the flag first
                     // so that closing down adds no lines.
                     if (!started_ || error == QModbusDevice::NoError) return;
                     logFromPeer(LogLevel::DEVELOPER, "Modbus slave errors", "the panels",
                                 "HMI Modbus slave: " + server_->errorString().toStdString());
                     logFromPeer(LogLevel::Error, "failed panel connections", "the panels",
                                 "HMI TCP Connection failed");
                   });
  watchAccepts();
}

void HmiSlave::watchAccepts() {
  // The server listens through a TCP server of its own, which stops accepting for good when an
  // accept fails for want of a descriptor (the connections then wait in the queue unanswered).
  QTcpServer* tcp = server_->findChild<QTcpServer*>();
  // The TCP server is looked up among the children of the Qt server; if none is found, accept
  // errors go unwatched and the slave works without the resume.
  if (!tcp) return;
  const std::chrono::milliseconds pause = settings_.acceptPause;
  QObject::connect(tcp, &QTcpServer::acceptError, tcp,
                   [tcp, pause](QAbstractSocket::SocketError error) {
                     // The error text is copied at once, before other socket activity can replace
                     // it.
                     const std::string reason = tcp->errorString().toStdString();
                     logFromPeer(LogLevel::WARNING, "failed panel accepts", "the panels",
                                 std::string(error == QAbstractSocket::SocketResourceError
                                                 ? "HMI Modbus slave: no descriptor for a new "
                                                   "connection ("
                                                 : "HMI Modbus slave: a new connection failed (") +
                                     reason + "); accepting again in " + durationText(pause));
                     // A slave stopped meanwhile has no socket to resume.
                     QTimer::singleShot(pause, tcp, [tcp] {
                       if (tcp->isListening()) tcp->resumeAccepting();
                     });
                   });
}

HmiSlave::~HmiSlave() {
  // The handlers are cut off first, because the error handler uses this object and closing the
  // server may still emit signals.
  QObject::disconnect(server_.get(), nullptr, nullptr, nullptr);
  stop();
}

void HmiSlave::start() {
  const std::string address = listenAddressOf(settings_);
  // Builds the single message form for all start failures. It throws on each call, so the code
  // after a call to it is not reached.
  const auto fail = [&](const std::string& reason) {
    throw tavlo::AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric,
                                 "the Modbus TCP slave cannot listen on " + address + " port " +
                                     std::to_string(settings_.port) + ": " + reason);
  };
  // Port 0 passes and lets the system choose a free port, which listeningPort then reports.
  if (settings_.port < 0 || settings_.port > 65535) fail("no such port");
  // Accepts numeric IP addresses; a host name is refused because nothing here resolves names.
  if (QHostAddress().setAddress(QString::fromStdString(address)) == false)
    fail("the address is no IP address");
  // Address and port must be set before connectDevice, which opens the listening socket with them.
  server_->setConnectionParameter(QModbusDevice::NetworkAddressParameter,
                                  QString::fromStdString(address));
  server_->setConnectionParameter(QModbusDevice::NetworkPortParameter, settings_.port);
  if (!server_->connectDevice()) {
    std::string reason = server_->errorString().toStdString();
    // A failed bind to a low port such as 502, the usual Modbus port, is often a matter of rights,
    // so the reason gains a hint. It is a guess added to the server's own text, not a diagnosis.
    if (settings_.port > 0 && settings_.port < 1024)
      reason += " (ports below 1024 need root or CAP_NET_BIND_SERVICE)";
    fail(reason.empty() ? "unknown reason" : reason);
  }
  started_ = true;
}

void HmiSlave::stop() {
  started_ = false;
  // The state test makes repeated calls harmless: Hmi::end stops the slave and the destructor does
  // so again.
  if (server_->state() != QModbusDevice::UnconnectedState) server_->disconnectDevice();
}

bool HmiSlave::serving() const {
  return server_->state() == QModbusDevice::ConnectedState;
}

int32_t HmiSlave::panelCount() const {
  return *panels_;
}

uint16_t HmiSlave::listeningPort() const {
  if (!serving()) return 0;
  // The server listens through a TCP server of its own, which knows the port really bound.
  if (const auto* tcp = server_->findChild<QTcpServer*>(); tcp && tcp->isListening())
    return tcp->serverPort();
  // Fallback when no listening TCP server is found: the configured port, which equals the real one
  // unless 0 was configured.
  return static_cast<uint16_t>(settings_.port);
}

// Adds a block of kBlockSize entries starting at address 0. The server takes its map as a whole,
// so the new map has to name both the wanted table and one that is already allocated. Allocating a
// table again resets its values to 0.
void HmiSlave::allocate(Table table) {
  QModbusDataUnitMap map;
  for (const Table t : {Table::Coils, Table::HoldingRegisters}) {
    if (t == table || allocated(t))
      map.insert(registerType(t), QModbusDataUnit(registerType(t), 0, kBlockSize));
  }
  // The map is set anew; the values of the other block are written back.
  const Table other = table == Table::Coils ? Table::HoldingRegisters : Table::Coils;
  QModbusDataUnit otherValues(registerType(other), 0, kBlockSize);
  // The values must be read before setMap, which replaces the stored data with the zeros of the
  // new map.
  const bool keep = allocated(other) && server_->data(&otherValues);
  server_->setMap(map);
  if (keep) server_->setData(otherValues);
}

// Builds a map without the given table, so later reads and writes of it return false and Hmi
// reports them as HMI_ERROR. The other table survives with its values if it was allocated;
// otherwise the map ends up empty.
void HmiSlave::release(Table table) {
  QModbusDataUnitMap map;
  const Table other = table == Table::Coils ? Table::HoldingRegisters : Table::Coils;
  QModbusDataUnit otherValues(registerType(other), 0, kBlockSize);
  const bool keep = allocated(other) && server_->data(&otherValues);
  if (keep) map.insert(registerType(other), QModbusDataUnit(registerType(other), 0, kBlockSize));
  server_->setMap(map);
  if (keep) server_->setData(otherValues);
}

// Asks the server for address 0 instead of keeping a flag: the read fails exactly when the table
// is not in the map, so the answer cannot drift from the server's state.
bool HmiSlave::allocated(Table table) const {
  quint16 value = 0;
  return server_->data(registerType(table), 0, &value);
}

bool HmiSlave::writeCoil(int32_t address, bool value) {
  // The range is tested on the 32-bit number, because the cast to 16 bits would turn 65536 into
  // address 0. The other three accessors need the same test.
  if (address < 0 || address >= kBlockSize) return false;
  return server_->setData(QModbusDataUnit::Coils, static_cast<quint16>(address), value ? 1 : 0);
}

bool HmiSlave::readCoil(int32_t address, bool& value) const {
  if (address < 0 || address >= kBlockSize) return false;
  quint16 raw = 0;
  // On failure the caller's variable is left as it was, so the return value must be checked before
  // it is used.
  if (!server_->data(QModbusDataUnit::Coils, static_cast<quint16>(address), &raw)) return false;
  value = raw != 0;
  return true;
}

bool HmiSlave::writeRegister(int32_t address, uint16_t value) {
  if (address < 0 || address >= kBlockSize) return false;
  // Returns false as well when the register block has not been allocated.
  return server_->setData(QModbusDataUnit::HoldingRegisters, static_cast<quint16>(address), value);
}

bool HmiSlave::readRegister(int32_t address, uint16_t& value) const {
  if (address < 0 || address >= kBlockSize) return false;
  quint16 raw = 0;
  if (!server_->data(QModbusDataUnit::HoldingRegisters, static_cast<quint16>(address), &raw))
    return false;
  value = raw;
  return true;
}

}  // namespace korrin
