# The show's two models and the capsule's texture.
vornak_generate(TOOL make_models
  OUTPUTS data/models/kapsule.obj data/models/kapsule.mtl data/models/kapsule.png data/models/zandomer.3ds)
