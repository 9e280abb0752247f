#version 330 core
in vec3 FragPos;
in vec3 Normal;
in vec3 LocalPos;
in vec3 LocalNormal;
flat in vec4 Colour;       // rgb, transparency in a (0 opaque)
flat in vec3 PartSize;
flat in float Reflectance; // share of the sky mirrored in the surface
flat in float ShowsFace;   // 1 when the bound face texture goes on the front

out vec4 FragColor;

uniform vec3 viewPos;
uniform vec3 lightPos;        // a directional light: it shines from here towards the origin
uniform mat4 lightSpaceMatrix;

uniform samplerCube skybox;    // unit 0
uniform sampler2D shadowMap;   // unit 1
uniform sampler2D faceTexture; // unit 2

// 0 lit, 1 fully in shadow, softened over the neighbouring texels.
float shadowAmount(vec3 normal, vec3 lightDir)
{
    // Looking the map up a little off the surface, more so the more it is
    // turned from the light, keeps a surface from shadowing itself in
    // stripes; the map's texels are a tenth of a unit across.
    float slope = 1.0 - max(dot(normal, lightDir), 0.0);
    vec4 lightSpace = lightSpaceMatrix * vec4(FragPos + normal * (0.08 + 0.2 * slope), 1.0);
    vec3 coords = lightSpace.xyz / lightSpace.w * 0.5 + 0.5;
    if (coords.z > 1.0)
        return 0.0;
    float bias = 0.0005;
    vec2 texel = 1.0 / vec2(textureSize(shadowMap, 0));
    float shadow = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y) {
            float closest = texture(shadowMap, coords.xy + vec2(x, y) * texel).r;
            shadow += coords.z - bias > closest ? 1.0 : 0.0;
        }
    return shadow / 9.0;
}

// The face covers the middle square of the part's front (+Z) side, so a
// stretched head keeps an unstretched face.
vec4 faceColor()
{
    if (ShowsFace < 0.5 || LocalNormal.z < 0.5)
        return vec4(0.0);
    float side = min(PartSize.x, PartSize.y);
    if (side <= 0.0)
        return vec4(0.0);
    vec2 uv = vec2(0.5 + LocalPos.x * PartSize.x / side, 0.5 - LocalPos.y * PartSize.y / side);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
        return vec4(0.0);
    return texture(faceTexture, uv);
}

void main()
{
    vec3 normal = normalize(Normal);
    // The same direction everywhere, the one the shadow map is drawn along.
    vec3 lightDir = normalize(lightPos);
    vec3 viewDir = normalize(viewPos - FragPos);

    vec4 face = faceColor();
    vec3 base = mix(Colour.rgb, face.rgb, face.a);

    float diffuse = max(dot(normal, lightDir), 0.0);
    float lit = 1.0 - shadowAmount(normal, lightDir);
    float specular = pow(max(dot(normal, normalize(lightDir + viewDir)), 0.0), 32.0) * 0.15;
    vec3 shaded = base * (0.4 + 0.6 * diffuse * lit) + vec3(specular * lit);

    vec3 sky = texture(skybox, reflect(-viewDir, normal)).rgb;
    vec3 result = mix(shaded, sky, clamp(Reflectance, 0.0, 1.0));

    FragColor = vec4(result, 1.0 - clamp(Colour.a, 0.0, 1.0));
}
