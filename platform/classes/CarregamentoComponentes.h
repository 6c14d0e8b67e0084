// Whether a component's owned components already had their loading step
// (LoadOwnedComponents): a control built in code after that gets its own
// when it is given a parent, as a streamed control gets it after reading.
#pragma once

namespace classes {

class TComponent;

bool ComponentesCarregados(const TComponent* Owner);

}  // namespace classes
