// The designer, which only the framework's windows use.
#pragma once
