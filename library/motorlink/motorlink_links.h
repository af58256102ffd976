// What the motor link reads of the running library without knowing the library context: the
// slides' list of chain motors and their default names, the logged-in role and the library's
// program-stop flag. The context (context/) defines these functions; each answers plainly when
// no library runs (no motors, no name, no role, no stop request).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavlo {
class Collection;
}

namespace korrin {

class IMotor;

// The live list of the chain's motors (position i = motor i); null when no slides run.
std::shared_ptr<tavlo::Collection> chainMotors();
// The same list without taking a share of it, for a lookup that keeps nothing of the list
// itself (valid until the slides change or end); null when no slides run.
const tavlo::Collection* peekChainMotors();
// The slides' motor of index 0 (all motors); null when none.
std::shared_ptr<IMotor> allMotorsMotor();
// The default name of the motor with this chain index for the motors now in the list.
std::string motorDefaultName(int32_t index);
// The UserRoles value of the logged-in user.
int16_t loggedInUserRole();
// The program-stop flag that the general stop (the Stop button) sets and the motion waits
// honour and clear.
bool programStopRequested();
void clearProgramStop();

}  // namespace korrin
