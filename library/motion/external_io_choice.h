// Which external I/O the database bootstrap makes: the simulated one when the settings file names
// virtual motors ("softwareMotors" above 0), else the real one; or the real one whatever the file
// says (a batch run drives the real motors).
#pragma once

namespace korrin {

enum class ExternalIOChoice { FollowVirtualMotors, Real };

}  // namespace korrin
