// ReactivateControllers: activates again the instances of the game's and its
// libraries' controller objects after a mass deactivation, in a fixed order.
#include "krs/krs.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(instance_activate_object)
KRS_ASSETS(__InputUpdateController, Main, TransitionManager, SequencePlaceholder, UnityAnalyticsController,
           AnalyticsAsyncObserver, Horrifi, DeactivationManager, EnemyWrapManager, __ZuziriController, __oSparkleStore,
           ZodControllerObject)
KRS_ASSETS(DurizControllerObject)
} // namespace KRS_FILE

KRS_FUNCTION(ReactivateControllers)
{
    KRS_LINE(3);
    instance_activate_object(__InputUpdateController);
    instance_activate_object(Main);
    instance_activate_object(TransitionManager);
    instance_activate_object(SequencePlaceholder);
    instance_activate_object(UnityAnalyticsController);
    instance_activate_object(AnalyticsAsyncObserver);
    instance_activate_object(Horrifi);
    instance_activate_object(DeactivationManager);
    instance_activate_object(EnemyWrapManager);
    instance_activate_object(__ZuziriController);
    instance_activate_object(__oSparkleStore);
    instance_activate_object(ZodControllerObject);
    instance_activate_object(DurizControllerObject);
    return undefined;
}

KRS_GLOBAL_SCRIPT(ReactivateControllers) { KRS_BIND(ReactivateControllers); }

} // namespace game
