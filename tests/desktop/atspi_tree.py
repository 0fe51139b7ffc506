"""Prints, as JSON, what a screen reader finds of the program named in argv[1]
through the accessibility bus: every object of its windows with its role, name,
description, states of interest and the names of the objects that label it.
Run with the desktop's session bus in the environment."""

import json
import sys
import time

import pyatspi


def node(accessible):
    states = accessible.getState()
    labels = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "enabled": states.contains(pyatspi.STATE_ENABLED),
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "labelled_by": labels,
        "children": [node(accessible.getChildAtIndex(i)) for i in range(accessible.childCount)],
    }


def main():
    # The program registers with the bus a moment after its window shows.
    end = time.monotonic() + 15
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == sys.argv[1] and app.childCount > 0:
                print(json.dumps([node(app.getChildAtIndex(j)) for j in range(app.childCount)]))
                return 0
        time.sleep(0.2)
    print("[]")
    return 1


sys.exit(main())
