// LinearSlides: the library's top-level object of the slides. It owns the connection to the
// motor chain with one motor object per motor and the motor for all of them, the coordinated-
// motion driver, the path generator and the repair sequence; it keeps the pitch ratios that
// measure every axis in the length unit of axis 1 and the baud rate of coordinated motion, and
// sets the library-wide flags of virtual mode, motion sound, pause and motion stop.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "library/foundation/no_value.h"
#include "library/motion/external_io_choice.h"
#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class ICommunication;
class IDiagnostics;
class IMotion;
class IMotor;
class Node;
class NodePath;
class Path;
class Point;

class LinearSlides : public tavlo::Dispatch {
 public:
  // What the slides create with themselves; the library's registration point fills it.
  struct Parts {
    // The repair sequence of RunDiagnostics, made for these slides. None: RunDiagnostics logs
    // that it cannot run and returns false.
    std::function<std::shared_ptr<IDiagnostics>(LinearSlides&)> diagnostics;
    // The coordinated-motion drivers of a real and of a virtual connection. None: the
    // connection has no driver (getMotion gives none).
    std::function<std::shared_ptr<IMotion>(LinearSlides&)> motion;
    std::function<std::shared_ptr<IMotion>(LinearSlides&)> motionSimulation;
    // The simulated chain and the simulated motor of virtual mode. None: a connection in
    // virtual mode fails with OPEN_CONNECTION_FAILED (101).
    std::function<std::shared_ptr<ICommunication>()> communicationSimulation;
    std::function<std::shared_ptr<IMotor>()> motorSimulation;
  };

  explicit LinearSlides(const Parts& parts = {});
  // Runs Class_Terminate; never throws.
  ~LinearSlides() override;

  // pitchRatio(1..3) = x/x, y/x, z/x; axes 4..8 keep their ratios. xPitch 0 fails with the
  // division error (11).
  void setPitchRatios(double xPitch, double yPitch, double zPitch);
  // The ratio of an axis 0..8 (0 is 0, the others start at 1); else subscript error (9).
  double getPitchRatio(int16_t motorIndex) const;

  // "MotorAll", "MotorX", "MotorY", "MotorZ" with 1 to 3 motors, else "Motor" & Index.
  std::string getMotorDefaultName(int32_t Index) const;
  // "X", "Y", "Z" with 1 to 3 motors, else "X" & Index.
  std::string getAxisDefaultName(int32_t Index) const;

  // Connects to the chain: closes the last connection (no baud change), makes the link (the
  // simulated chain in virtual mode), the driver and the path generator, opens the port at the
  // rate, addresses up to 8 motors and makes the motor for all of them and one motor object per
  // motor; the generator's time step follows the motor count. A chain without motors is no
  // error. Every failure is OPEN_CONNECTION_FAILED (101) with the failure's description,
  // source, help file and help context; what was made before it stays.
  void openConnection(int32_t baudRate, const std::string& portName);
  // Resets every motor and releases the motor objects, then switches the chain to the rate
  // (NO_VALUE: no change) and closes the port; link, driver and generator stay. A failure is
  // logged and the port's part tried once more; a second failure reaches the caller.
  void closeConnection(int32_t newBaudRate = NO_VALUE);

  // Runs the repair sequence up to three times until a pass leaves the chain working; logs each
  // pass. Never fails: a failure inside (no link, no repair sequence) is logged and the result so
  // far (false when no pass ended) returned.
  bool RunDiagnostics();

  // Sets the motion-stop flag and stops every motor, decelerating or at once.
  void stopMotors(bool decelerate);
  // Sets or clears the pause flag; a change is logged ("Pausing...", "Resuming...").
  void PauseMotion(bool tmpIsPaused);
  // The baud rate of the chain during coordinated motion (38400 at first); not checked.
  void setCoordinatedMotionBaudRate(int32_t newBaudRate) {
    coordinatedMotionBaudRate_ = newBaudRate;
  }
  int32_t getCoordinatedMotionBaudRate() const { return coordinatedMotionBaudRate_; }
  // The library's flags of virtual mode (taken by the next openConnection) and of the motion
  // sound; without a running library they read false and are not kept.
  void setIsSimulation(bool value);
  bool getIsSimulation() const;
  void setIsSimulationMute(bool value);

  // Where the slides are: a new point "CURRENT_POINT" whose axes 1..n are the motors' positions,
  // read twice per motor, once for the world values and once for those of the current system.
  std::shared_ptr<Node> getCurrentPoint();
  // Runs a stored path: fewer than 2 points is only logged; the slides first move along a line
  // to the path's start (its first point, or the point "start" of an arc path) when a
  // coordinated axis is more than 20 counts away; then the generator samples the path and the
  // driver streams it. Any failure returns the chain to 9600 baud and reaches the caller with
  // its number and description. A run started while another is under way (from an event
  // handler or a window during its yields) fails at once with MOTION_INTERRUPTED (8) and sends
  // nothing.
  void drawPath(const std::shared_ptr<NodePath>& tmpNodePath, double maxSpeed, double acceleration,
                bool slowToEnd, double cornerRadius, double eventTriggerPercentage);
  // Runs a straight line from fromNode (none: the current point) to toNode when a coordinated
  // axis is more than 20 counts away, else only logs; failures and nesting as drawPath.
  void drawLine(const std::shared_ptr<Node>& toNode, const std::shared_ptr<Node>& fromNode,
                double maxSpeed, double acceleration, bool slowToEnd);
  // Whether a run streams its samples now: windows skip their polls of the motors meanwhile.
  bool coordinatedMotionStreaming() const;

  // The link, driver and path generator of the last connection (none before the first).
  const std::shared_ptr<ICommunication>& getCommunication() const { return link_; }
  const std::shared_ptr<IMotion>& getMotion() const { return driver_; }
  // The live motors of the connected chain, position i = motor i, keyed "1".."n"; empty until a
  // connection fills it.
  const std::shared_ptr<tavlo::Collection>& motors() const { return motors_; }
  // The motor of index 0, which reaches every motor; none without a connected motor.
  const std::shared_ptr<IMotor>& AllMotors() const { return allMotors_; }
  // For a chain connected by hand (test fixtures): the motor for all that goes with motors().
  void setAllMotors(std::shared_ptr<IMotor> motor) { allMotors_ = std::move(motor); }
  // The rate the chain runs at now (the link's); object variable not set (91) without a link.
  int32_t currentBaudRate() const;
  // The number of motors whose type is of the Tamble family (bits 2 or 4, TYPE_TB), which stand
  // at the end of the chain.
  int16_t getTBPresent() const;

  // The path generator of the last connection: the path bound to the engine that samples every
  // line and path run; none until a connection makes one.
  const std::shared_ptr<NodePath>& getPath() const { return generator_; }
  // Empties the library's path cache in both coordinate systems.
  void removeAllCache();

  // The database bootstrap of the library on the settings file of that name (blanks at both
  // ends removed); its failures reach the caller. The external I/O follows the configured
  // virtual motors unless the caller asks for the real one.
  void databaseRelatedInit(const std::string& databaseFile) {
    databaseRelatedInit(databaseFile, ExternalIOChoice::FollowVirtualMotors);
  }
  void databaseRelatedInit(const std::string& databaseFile, ExternalIOChoice externalIO);
  // One Config value of a settings file, read or written through a short-lived database
  // object before the bootstrap; failures are logged (the read gives the empty text).
  std::string preInitializeConfigGet(const std::string& db, const std::string& key);
  void preInitializeConfigSet(const std::string& db, const std::string& key,
                              const std::string& value);

  // A new script point bound read-only to that node; a new script path wrapping that path.
  std::shared_ptr<Point> getPointFromNode(const std::shared_ptr<Node>& tmpNode) const;
  std::shared_ptr<Path> getPathFromNodePath(const std::shared_ptr<NodePath>& tmpNodePath) const;

  // End of life: logs its termination and closes the connection at 9600 baud, so the chain is
  // left at that rate with every motor reset; ignores every failure. A second call (also the
  // one of the destructor) sends nothing more.
  void Class_Terminate();

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // The steps of closeConnection on the motors and on the port.
  void releaseMotors();
  void closePort(int32_t newBaudRate);
  // The motor objects of the connection's kind.
  std::shared_ptr<IMotor> newMotor(bool simulated) const;
  // Gives the motors the default names of the final count.
  void nameMotors();
  // The runs' steps: the refusal of a nested run, the 20-count test over the coordinated axes,
  // the line itself, and the failure path (9600 baud, then the same error).
  void refuseNestedRun() const;
  bool awayFrom(const Node& from, const Node& to) const;
  void runLine(const std::shared_ptr<Node>& toNode, const std::shared_ptr<Node>& fromNode,
               double maxSpeed, double acceleration, bool slowToEnd);
  [[noreturn]] void failRun(const std::exception& failure);

  Parts parts_;
  std::shared_ptr<tavlo::Collection> motors_ = tavlo::Collection::create();
  std::shared_ptr<IMotor> allMotors_;
  std::shared_ptr<ICommunication> link_;
  std::shared_ptr<IMotion> driver_;
  std::shared_ptr<NodePath> generator_;
  std::shared_ptr<IDiagnostics> diagnostics_;
  // Whether the connection was ended by Class_Terminate (and not opened again since).
  bool terminated_ = false;
  // Whether a line or path run is under way.
  bool runUnderWay_ = false;
  std::array<double, 9> pitchRatio_{0, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t coordinatedMotionBaudRate_ = 38400;
};

// The running library's database bootstrap on the settings file of that name (defined by the
// library context); fails when no library runs.
void bootstrapLibraryDatabase(const std::string& databaseFile, ExternalIOChoice externalIO);

}  // namespace korrin
